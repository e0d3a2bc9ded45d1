#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "toolkit/registry.h"

namespace registry_test {

namespace {

FXWString W(const std::string& text) { return FXWString::fromUTF8(text); }

std::string U8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Keeps every file the registry tries to read.
class LoggingRegistry : public FXRegistry {
public:
    using FXRegistry::FXRegistry;
    std::vector<std::string> opened;

protected:
    void openForReading(FXSettingsHandle& handle, const FXWString& file) override {
        opened.push_back(U8(file));
        FXRegistry::openForReading(handle, file);
    }
};

// HOME, FXDIR, PATH and the system places all inside the test's folder.
class RegistryTest : public testing::Test {
protected:
    RegistryTest() {
        for (const char* name : {"HOME", "FXDIR", "PATH"}) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value ? value : "", value != nullptr});
        }
        ::mkdir(Path("home").c_str(), 0755);
        ::mkdir(Path("etc").c_str(), 0755);
        ::mkdir(Path("bin").c_str(), 0755);
        ::setenv("HOME", Path("home").c_str(), 1);
        ::setenv("PATH", Path("bin").c_str(), 1);
        ::unsetenv("FXDIR");
    }
    ~RegistryTest() override {
        for (const Saved& s : saved_) {
            if (s.set)
                ::setenv(s.name.c_str(), s.value.c_str(), 1);
            else
                ::unsetenv(s.name.c_str());
        }
    }
    std::string Path(const std::string& relative) const { return dir_.file(relative); }
    void MakeDirs(const std::string& relative) {
        std::string path = dir_.path();
        std::stringstream parts(relative);
        for (std::string part; std::getline(parts, part, '/');) ::mkdir((path += "/" + part).c_str(), 0755);
    }
    std::string Read(LoggingRegistry& registry, const std::string& key) {
        const char16_t* text = registry.readStringEntry(W("S"), W(key), nullptr);
        return text ? U8(FXWString(text)) : "(none)";
    }
    // The names in a directory, sorted, one a line.
    std::string Listing(const std::string& relative) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Path(relative)))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string out;
        for (const std::string& name : names) out += name + "\n";
        return out;
    }
    void UseSystemDirs(FXRegistry& registry) { registry.setSystemDirs(W(Path("etc") + ":" + Path("usr/lib"))); }

    struct Saved {
        std::string name, value;
        bool set;
    };
    wipertest::TempDir dir_;
    std::vector<Saved> saved_;
};

TEST_F(RegistryTest, ReadsEachDirectoryInOrderAndTheUsersEntriesWin) {
    MakeDirs("sys/V");
    MakeDirs("home/.fxrc/V");
    WriteFile(Path("sys/Desktop"), "[S]\ndesk = sys\nboth = sys\n");
    WriteFile(Path("sys/V/V"), "[S]\nvendor = sys\n");
    WriteFile(Path("sys/V/A"), "[S]\napp = sys\nboth = sysapp\n");
    WriteFile(Path("home/.fxrc/V/A"), "[S]\nboth = user\n");
    ::setenv("FXDIR", Path("sys").c_str(), 1);
    LoggingRegistry registry(W("A"), W("V"));
    UseSystemDirs(registry);
    EXPECT_TRUE(registry.readAll());
    const std::vector<std::string> expected = {
        Path("sys/Desktop"),        Path("sys/V/V"),        Path("sys/V/A"),
        Path("home/.fxrc/Desktop"), Path("home/.fxrc/V/V"), Path("home/.fxrc/V/A"),
    };
    EXPECT_EQ(registry.opened, expected);
    EXPECT_EQ(Read(registry, "desk"), "sys");
    EXPECT_EQ(Read(registry, "vendor"), "sys");
    EXPECT_EQ(Read(registry, "both"), "user");
    EXPECT_FALSE(registry.isModified());

    // Without a vendor the application's file sits in the directory itself.
    LoggingRegistry plain(W("A"));
    UseSystemDirs(plain);
    plain.readAll();
    EXPECT_EQ(plain.opened[1], Path("sys/A"));
}

TEST_F(RegistryTest, SearchFallsFromFxdirToTheSystemPlacesToPath) {
    MakeDirs("usr/lib/fxrc");
    MakeDirs("bin/fxrc");
    WriteFile(Path("usr/lib/fxrc/Desktop"), "[S]\nfrom = system\n");
    WriteFile(Path("bin/fxrc/Desktop"), "[S]\nfrom = path\n");
    ::setenv("FXDIR", Path("empty").c_str(), 1);  // reads nothing
    LoggingRegistry registry(W("A"));
    UseSystemDirs(registry);
    EXPECT_TRUE(registry.readAll());
    EXPECT_EQ(Read(registry, "from"), "system");
    for (const std::string& file : registry.opened) EXPECT_EQ(file.find(Path("bin")), std::string::npos) << file;

    // A Desktop file under FXDIR keeps the fxrc places unread.
    MakeDirs("fx");
    WriteFile(Path("fx/Desktop"), "[S]\nfrom = fxdir\n");
    ::setenv("FXDIR", Path("fx").c_str(), 1);
    LoggingRegistry fxdir(W("A"));
    UseSystemDirs(fxdir);
    fxdir.readAll();
    EXPECT_EQ(Read(fxdir, "from"), "fxdir");
    for (const std::string& file : fxdir.opened) {
        EXPECT_EQ(file.find(Path("usr")), std::string::npos) << file;
        EXPECT_EQ(file.find(Path("bin")), std::string::npos) << file;
    }

    // With none of the system places, PATH's.
    ::unsetenv("FXDIR");
    LoggingRegistry path(W("A"));
    path.setSystemDirs(W(Path("nowhere")));
    path.readAll();
    EXPECT_EQ(Read(path, "from"), "path");
}

TEST_F(RegistryTest, NothingChangedWritesNothing) {
    FXRegistry registry(W("A"), W("V"));
    UseSystemDirs(registry);
    EXPECT_FALSE(registry.readAll());
    EXPECT_TRUE(registry.writeUser());
    struct stat status;
    EXPECT_NE(::stat(Path("home/.fxrc").c_str(), &status), 0);
}

TEST_F(RegistryTest, WriteBackKeepsTheUsersUntouchedEntries) {
    MakeDirs("home/.fxrc");
    WriteFile(Path("home/.fxrc/A"), "[S]\nkept = 1\nchanged = 1\n");
    FXRegistry registry(W("A"));
    UseSystemDirs(registry);
    registry.readAll();
    registry.writeIntEntry(W("S"), W("changed"), 2);
    registry.writeIntEntry(W("T"), W("new"), 3);
    EXPECT_TRUE(registry.writeUser());
    EXPECT_FALSE(registry.isModified());
    const std::string written = ReadFile(Path("home/.fxrc/A"));
    EXPECT_NE(written.find("KEPT=1\n"), std::string::npos) << written;
    EXPECT_NE(written.find("CHANGED=2\n"), std::string::npos) << written;
    EXPECT_NE(written.find("[T]\nNEW=3\n"), std::string::npos) << written;
    // No temporary file is left beside it.
    EXPECT_EQ(Listing("home/.fxrc"), "A\n");

    // Deleting every section empties the file rather than keeping it.
    registry.deleteSection(W("S"));
    registry.deleteSection(W("T"));
    EXPECT_TRUE(registry.writeUser());
    EXPECT_EQ(ReadFile(Path("home/.fxrc/A")), "");
}

TEST_F(RegistryTest, VendorDirectoryIsMade) {
    FXRegistry registry(W("A"), W("V"));
    registry.writeStringEntry(W("S"), W("k"), u"v");
    EXPECT_TRUE(registry.writeUser());
    EXPECT_EQ(ReadFile(Path("home/.fxrc/V/A")), "[S]\nK=v\n\n");
    FXRegistry nameless;
    nameless.writeStringEntry(W("S"), W("k"), u"v");
    EXPECT_FALSE(nameless.writeUser());
}

TEST_F(RegistryTest, PlainFileInPlaceOfTheDirectoryStays) {
    WriteFile(Path("home/.fxrc"), "not a directory");
    FXRegistry registry(W("A"));
    registry.writeStringEntry(W("S"), W("k"), u"v");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(registry.writeUser());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), Path("home/.fxrc") + ": is not a directory.\n");
    EXPECT_EQ(ReadFile(Path("home/.fxrc")), "not a directory");
    EXPECT_TRUE(registry.isModified());

    // A directory where the file goes is the user's: warned of, kept.
    ::unlink(Path("home/.fxrc").c_str());
    MakeDirs("home/.fxrc/A");
    WriteFile(Path("home/.fxrc/A/x"), "mine");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(registry.writeUser());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              Path("home/.fxrc/A") + ": cannot be read, so it is left as it is and the settings of this run are not "
                                     "saved.\n");
    EXPECT_EQ(ReadFile(Path("home/.fxrc/A/x")), "mine");
}

// A file of the user's that was not read in (no plain file, or one this
// process may not read) is left as it is; so is what a link planted at the
// temporary file's name points to.
TEST_F(RegistryTest, WhatWasNotReadIsNeverWrittenOver) {
    MakeDirs("home/.fxrc");
    const std::string file = Path("home/.fxrc/A");
    WriteFile(Path("elsewhere"), "other");
    const struct {
        const char* name;
        void (*make)(const std::string& file, const std::string& other);
    } cases[] = {
        {"a pipe", [](const std::string& f, const std::string&) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }},
        {"a link to nothing",
         [](const std::string& f, const std::string& o) { ASSERT_EQ(::symlink((o + "-gone").c_str(), f.c_str()), 0); }},
        {"a file this process may not read",
         [](const std::string& f, const std::string&) {
             WriteFile(f, "[S]\nK=mine\n");
             ::chmod(f.c_str(), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        c.make(file, Path("elsewhere"));
        const bool readable = ::access(file.c_str(), R_OK) == 0;
        if (readable && std::string(c.name) == "a file this process may not read") continue;  // root reads it
        struct stat before {};
        ::lstat(file.c_str(), &before);
        FXRegistry registry(W("A"));
        registry.readAll();
        registry.writeStringEntry(W("S"), W("k"), u"v");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(registry.writeUser());
        EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be read"), std::string::npos);
        struct stat after {};
        ::lstat(file.c_str(), &after);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(Listing("home/.fxrc"), "A\n");
    }

    std::filesystem::remove(file);
    ASSERT_EQ(::symlink(Path("elsewhere").c_str(), (file + "_" + std::to_string(::getpid())).c_str()), 0);
    FXRegistry registry(W("A"));
    registry.writeStringEntry(W("S"), W("k"), u"v");
    EXPECT_TRUE(registry.writeUser());
    EXPECT_EQ(ReadFile(Path("elsewhere")), "other");
    EXPECT_EQ(ReadFile(file), "[S]\nK=v\n\n");
}

// Ends the process once the temporary file is complete, before the rename.
class StoppedRegistry : public FXRegistry {
public:
    using FXRegistry::FXRegistry;

protected:
    bool closeFile(FXSettingsHandle handle, bool reading) override {
        const bool closed = FXRegistry::closeFile(handle, reading);
        if (!reading && handle) std::_Exit(3);
        return closed;
    }
};

// Fails every write after the first piece.
class FullDiskRegistry : public FXRegistry {
public:
    using FXRegistry::FXRegistry;

protected:
    bool closeFile(FXSettingsHandle handle, bool reading) override {
        const bool closed = FXRegistry::closeFile(handle, reading);
        return reading ? closed : false;
    }
};

TEST_F(RegistryTest, InterruptedWriteBackLeavesTheOldFileWhole) {
    MakeDirs("home/.fxrc");
    const std::string old_contents = "[S]\nK=old\n\n";
    WriteFile(Path("home/.fxrc/A"), old_contents);
    EXPECT_EXIT(
        {
            StoppedRegistry registry(W("A"));
            registry.readAll();
            registry.writeStringEntry(W("S"), W("k"), u"new");
            registry.writeUser();
        },
        testing::ExitedWithCode(3), "");
    EXPECT_EQ(ReadFile(Path("home/.fxrc/A")), old_contents);

    FullDiskRegistry full(W("A"));
    full.readAll();
    full.writeStringEntry(W("S"), W("k"), u"new");
    EXPECT_FALSE(full.writeUser());
    EXPECT_TRUE(full.isModified());
    EXPECT_EQ(ReadFile(Path("home/.fxrc/A")), old_contents);
    EXPECT_EQ(Listing("home/.fxrc").substr(0, 2), "A\n");  // the stopped run's temporary file may stay
}


// The user's file keeps the mode it had: private settings stay private.
TEST_F(RegistryTest, WriteBackKeepsTheFilesMode) {
    MakeDirs("home/.fxrc");
    const std::string file = Path("home/.fxrc/A");
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}}) {
        SCOPED_TRACE(testing::Message() << "mode " << std::oct << mode);
        WriteFile(file, "[S]\nK=old\n\n");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        FXRegistry registry(W("A"));
        registry.readAll();
        registry.writeStringEntry(W("S"), W("k"), u"new");
        EXPECT_TRUE(registry.writeUser());
        EXPECT_EQ(ReadFile(file), "[S]\nK=new\n\n");
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode);
    }
}

// However the write-back fails, the user hears of it once, and the
// settings stay marked as changed.
TEST_F(RegistryTest, SettingsThatCannotBeSavedAreWarnedOfOnce) {
    const std::string folder = Path("home/.fxrc");
    struct Case {
        const char* name;
        // Makes the failure; false: it cannot be made here.
        bool (*make)(const std::string& folder, const std::string& home);
        bool full_disk;
    };
    const Case cases[] = {
        {"a folder that may not be written",
         [](const std::string& f, const std::string&) {
             // Root writes anywhere: there the mount below stands for it.
             return ::geteuid() != 0 && ::mkdir(f.c_str(), 0755) == 0 && ::chmod(f.c_str(), 0555) == 0;
         },
         false},
        {"a read-only mount",
         [](const std::string& f, const std::string&) {
             return ::mkdir(f.c_str(), 0755) == 0 && ::mount("tmpfs", f.c_str(), "tmpfs", MS_RDONLY, nullptr) == 0;
         },
         false},
        {"a home whose parent is missing",
         [](const std::string&, const std::string& home) { return ::setenv("HOME", (home + "/gone/home").c_str(), 1) == 0; },
         false},
        {"a full disk", [](const std::string& f, const std::string&) { return ::mkdir(f.c_str(), 0755) == 0; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("HOME", Path("home").c_str(), 1);
        std::filesystem::remove_all(folder);
        if (!c.make(folder, Path("home"))) {
            std::cout << "skipped: " << c.name << " cannot be made here\n";
            continue;
        }
        FullDiskRegistry full(W("A"));
        FXRegistry plain(W("A"));
        FXRegistry& registry = c.full_disk ? full : plain;
        registry.writeStringEntry(W("S"), W("k"), u"v");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(registry.writeUser());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_TRUE(registry.isModified());
        ::umount2(folder.c_str(), MNT_DETACH);
        ::chmod(folder.c_str(), 0755);
    }
    ::setenv("HOME", Path("home").c_str(), 1);
}

// Another user's id for what the tests plant, and this process working as
// the user "nobody" (file-system ids only) for as long as it lives.
constexpr uid_t kOtherUser = 4242;

// The user "nobody", or 0 where there is none or this process may not
// plant files of other users.
uid_t Nobody() {
    const passwd* user = ::getpwnam("nobody");
    return ::geteuid() == 0 && user ? user->pw_uid : 0;
}

// This thread working as the user "nobody" (file-system ids only), with
// the usual umask, while it lives.
class AsNobody {
public:
    AsNobody() : mask_(::umask(022)) {
        const passwd* user = ::getpwnam("nobody");
        ::setfsgid(user->pw_gid);
        ::setfsuid(user->pw_uid);
    }
    ~AsNobody() {
        ::setfsuid(0);
        ::setfsgid(0);
        ::umask(mask_);
    }

private:
    mode_t mask_;
};

std::string Owned(const std::string& path, uid_t owner, mode_t mode, const std::string& bytes) {
    WriteFile(path, bytes);
    ::chown(path.c_str(), owner, owner);
    ::chmod(path.c_str(), mode);
    return path;
}

std::string Described(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return "missing";
    return std::to_string(status.st_uid) + " " + std::to_string(status.st_mode) + " " + ReadFile(path);
}

// A settings folder others may write too (sticky, as a shared one is), in
// which another user planted a link to the user's private file, or a file
// anyone may write, at the name the write-back once used for its new file:
// the settings are saved all the same, and neither is written through.
TEST_F(RegistryTest, NothingPlantedAtTheNewFilesNameIsWrittenThrough) {
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    MakeDirs("home/.fxrc");
    ASSERT_EQ(::chmod(Path("home/.fxrc").c_str(), 01777), 0);
    const std::string file = Path("home/.fxrc/A");
    const std::string old_name = file + "_" + std::to_string(::getpid());
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link to the user's private file" : "another user's file anyone may write");
        std::filesystem::remove(file);
        std::filesystem::remove(old_name);
        const uid_t nobody = Nobody();
        if (!nobody) GTEST_SKIP() << "needs root and the user nobody to plant another user's files";
        const std::string victim = Owned(Path("home/private"), nobody, 0600, "[S]\nK=secret\n\n");
        if (link) {
            ASSERT_EQ(::symlink(victim.c_str(), old_name.c_str()), 0);
            ASSERT_EQ(::lchown(old_name.c_str(), kOtherUser, kOtherUser), 0);
        } else {
            Owned(old_name, kOtherUser, 0666, "theirs\n");
        }
        const std::string victim_before = Described(victim), planted_before = Described(old_name);
        {
            AsNobody user;
            FXRegistry registry(W("A"));
            registry.writeStringEntry(W("S"), W("k"), u"v");
            EXPECT_TRUE(registry.writeUser());
        }
        EXPECT_EQ(Described(victim), victim_before);
        EXPECT_EQ(Described(old_name), planted_before);
        EXPECT_EQ(ReadFile(file), "[S]\nK=v\n\n");
        struct stat status {};
        ASSERT_EQ(::lstat(file.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_uid, nobody);
        EXPECT_EQ(status.st_mode & 07777, 0644u);
    }
}

// A link at the user's file itself is replaced by the new file, never
// written through; the new file takes the mode of what the link led to only
// when that was the user's own. Where the link is another user's, planted
// in a shared folder, nothing is written and the user hears of it once.
// Another user's file at the settings name, open to everyone, lends the
// settings none of its openness: they are saved in a file of the user's own,
// with a new file's mode, and the planted file keeps its bytes.
TEST_F(RegistryTest, AnotherUsersFileAtTheNameLendsItsModeToNothing) {
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    MakeDirs("home/.fxrc");
    const uid_t nobody = Nobody();
    if (!nobody) GTEST_SKIP() << "needs root and the user nobody to plant another user's files";
    ASSERT_EQ(::chown(Path("home/.fxrc").c_str(), nobody, 0), 0);
    const std::string file = Owned(Path("home/.fxrc/A"), kOtherUser, 0666, "[S]\nK=theirs\n\n");
    ASSERT_EQ(::link(file.c_str(), Path("home/theirs").c_str()), 0);
    const std::string before = Described(Path("home/theirs"));
    {
        AsNobody user;
        FXRegistry registry(W("A"));
        registry.writeStringEntry(W("S"), W("k"), u"v");
        EXPECT_TRUE(registry.writeUser());
    }
    EXPECT_EQ(Described(Path("home/theirs")), before);
    struct stat status {};
    ASSERT_EQ(::lstat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, nobody);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_EQ(ReadFile(file), "[S]\nK=v\n\n");
}

TEST_F(RegistryTest, ALinkAtTheUsersFileIsNeverWrittenThrough) {
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    MakeDirs("home/.fxrc");
    const std::string file = Path("home/.fxrc/A");
    struct Case {
        const char* name;
        uid_t link_owner;  // 0: the user's own
        bool saved;
    };
    for (const Case& c : {Case{"the user's own link to another user's file", 0, true},
                          Case{"another user's link in a shared folder", kOtherUser, false}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        ASSERT_EQ(::chmod(Path("home/.fxrc").c_str(), c.link_owner ? 01777 : 0755), 0);
        const uid_t nobody = Nobody();
        if (!nobody) GTEST_SKIP() << "needs root and the user nobody to plant another user's files";
        ASSERT_EQ(::chown(Path("home/.fxrc").c_str(), c.link_owner ? 0 : nobody, 0), 0);
        const std::string theirs = Owned(Path("home/theirs"), kOtherUser, 0666, "[S]\nK=theirs\n\n");
        ASSERT_EQ(::symlink(theirs.c_str(), file.c_str()), 0);
        ASSERT_EQ(::lchown(file.c_str(), c.link_owner ? c.link_owner : nobody, 0), 0);
        const std::string before = Described(theirs);
        std::string said;
        {
            AsNobody user;
            FXRegistry registry(W("A"));
            registry.readAll();
            registry.writeStringEntry(W("S"), W("k"), u"v");
            testing::internal::CaptureStderr();
            EXPECT_EQ(registry.writeUser(), c.saved);
            said = testing::internal::GetCapturedStderr();
        }
        EXPECT_EQ(Described(theirs), before);
        struct stat status {};
        ASSERT_EQ(::lstat(file.c_str(), &status), 0);
        if (c.saved) {
            EXPECT_EQ(said, "");
            EXPECT_TRUE(S_ISREG(status.st_mode));
            EXPECT_EQ(status.st_mode & 07777, 0644u);
            EXPECT_EQ(ReadFile(file), "[S]\nK=v\n\n");
        } else {
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_TRUE(S_ISLNK(status.st_mode));
            EXPECT_EQ(Listing("home/.fxrc"), "A\n");
        }
    }
}

}  // namespace

}  // namespace registry_test
