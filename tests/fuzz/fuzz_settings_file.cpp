// The application's settings file read as the program reads it at start:
// through the file layer's line reader, from a real file. The
// settings are then written back the way shut-down writes them, read again
// and written once more: the second writing must hold what the first did,
// since a file the program wrote reads back as what it holds. Like the settings
// target, its warnings go to standard error, which run.sh closes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "appframe/quorvel_registry.h"

namespace {

std::string temporary_folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_settings_file.XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

struct Folder {
    std::string path = temporary_folder();
    std::string file(const char* name) const { return path + "/" + name; }
    ~Folder() {
        for (const char* name : {"in.ini", "out.ini", "again.ini"}) ::unlink(file(name).c_str());
        ::rmdir(path.c_str());
    }
};

// The registry of one file, named here rather than beside the executable.
class FileRegistry : public FXQRegistry {
public:
    explicit FileRegistry(const std::string& path) : FXQRegistry(FXWString(u"fuzz"), FXWString(u"fuzz")), path_(path) {}
    void pointAt(const std::string& path) { path_ = path; }
    FXWString settingsPath() override { return FXWString::fromUTF8(path_); }

private:
    std::string path_;
};

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// A written file as its sections, each its header line and its entry lines
// (a section ends with an empty line): the dictionary's own order of
// sections and entries may change from one reading to the next.
std::multiset<std::multiset<std::string>> sections(const std::string& text) {
    std::multiset<std::multiset<std::string>> all;
    std::multiset<std::string> section;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            section.insert(line);
        } else if (!section.empty()) {
            all.insert(section);
            section.clear();
        }
    }
    if (!section.empty()) all.insert(section);
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Folder folder;
    const std::string in = folder.file("in.ini"), out = folder.file("out.ini"), again = folder.file("again.ini");
    {
        std::ofstream file(in, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Settings without entries write no file: none may be left from before.
    ::unlink(out.c_str());
    ::unlink(again.c_str());
    FileRegistry registry(in);
    if (!registry.readAll()) __builtin_trap();  // the file is there
    (void)registry.readIntEntry(FXWString(u"SETTINGS"), FXWString(u"typingspeed"), 0);
    (void)registry.readColorEntry(FXWString(u"SETTINGS"), FXWString(u"basecolor"), 0);
    (void)registry.existingEntry(FXWString(u"DontShow"), FXWString(u"1036"));
    registry.pointAt(out);
    if (!registry.writeUser()) __builtin_trap();

    FileRegistry reread(out);
    if (reread.readAll() != (::access(out.c_str(), F_OK) == 0)) __builtin_trap();
    reread.pointAt(again);
    if (!reread.writeUser()) __builtin_trap();
    if (sections(contents(out)) != sections(contents(again))) __builtin_trap();
    return 0;
}
