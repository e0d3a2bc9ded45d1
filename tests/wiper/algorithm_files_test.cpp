// Algorithm files of the wizard over real folders of the test's own: the
// completed and proposed names, the file written byte for byte and read
// back, and loads and saves that fail.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "diskaccess/wipe_algorithm.h"
#include "diskaccess/wipe_random.h"
#include "runtime/posix_dir.h"
#include "temp_dir.h"
#include "wiper_algorithm_files.h"
#include "wiper_compose.h"

namespace algorithm_files_test {

using wipertest::TempDir;

// Turns the toolkit's wide text into UTF-8, so that the tests can compare it with plain string
// literals and use it as a set key.
std::string Narrow(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Binary mode keeps each CR LF pair as it is on disk. A file that cannot be opened reads as an
// empty string, so a missing file shows up as a failed comparison.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The five kinds of step the editor makes, in the container the wizard
// keeps its algorithm in.
void Compose(WContainer& container, WRandom* random) {
    // The steps must exist before they can be edited, since edits name them by number from 1. Step
    // 1 keeps the zero write it is shaped with, which is why no edit names it.
    auto algorithm = std::make_unique<WAlgorithm>(0, "Five steps", random);
    algorithm->SetDescription("Zeros, two bytes, random data, their complement, then a check.");
    wiper_shape_steps(*algorithm, 5);
    // Three hex digits make two bytes: AB, then the lone C as 0C. The saved file shows them as
    // 0xAB:0x0C.
    wiper_apply_step_choice(*algorithm, {2}, WIPER_STEP_BYTES, FXWString(u"ABC"), 1);
    wiper_apply_step_choice(*algorithm, {3}, WIPER_STEP_RANDOM, FXWString(), 512);
    // A complement needs a pattern written before it, so step 3 is set to random data first.
    wiper_apply_step_choice(*algorithm, {4}, WIPER_STEP_COMPLEMENT, FXWString(), 1);
    wiper_apply_step_choice(*algorithm, {5}, WIPER_STEP_VERIFY, FXWString(), 1);
    // The container owns the algorithm from here on; the local pointer is empty afterwards.
    container.AppendAlgorithm(std::move(algorithm));
}

// An extension counts only after some name: the leading dot of ".hidden" is not one, so ".ini" is
// still added. An empty name stays empty and does not become a bare ".ini".
TEST(AlgorithmFileNames, ANameWithoutExtensionIsCompleted) {
    const struct {
        const char16_t* typed;
        const char* saved;
    } cases[] = {
        {u"mine", "mine.ini"},
        {u"", ""},
        {u"mine.alg", "mine.alg"},
        {u"two.dots.here", "two.dots.here"},
        {u".hidden", ".hidden.ini"},
    };
    for (const auto& c : cases) EXPECT_EQ(Narrow(wiper_complete_algorithm_name(FXWString(c.typed))), c.saved);
}

TEST(AlgorithmFileNames, TheProposedNameIsTheFirstFreeOne) {
    std::set<std::string> existing;
    // Captures the set by reference, so the names assigned further down are seen by the same
    // lambda.
    auto taken = [&](const FXWString& name) { return existing.count(Narrow(name)) > 0; };
    EXPECT_EQ(Narrow(wiper_proposed_algorithm_name(taken)), "algorithm.ini");
    // The gap lies at 3. With 4 also taken, a search that went on from the highest number would
    // give 5 instead.
    existing = {"algorithm.ini", "algorithm1.ini", "algorithm2.ini", "algorithm4.ini"};
    EXPECT_EQ(Narrow(wiper_proposed_algorithm_name(taken)), "algorithm3.ini");
    // Every name taken: the search ends all the same.
    EXPECT_FALSE(Narrow(wiper_proposed_algorithm_name([](const FXWString&) { return true; })).empty());
}

// A folder that notes the requests its writable copies are sent.
class NotingFolder : public posix_dir {
public:
    // The list belongs to the test and must outlive this folder and every copy made from it.
    NotingFolder(std::string path, std::vector<uint32_t>* asked) : posix_dir(std::move(path)), asked_(asked) {}
    // The copy is again a NotingFolder with the same list. A plain posix_dir copy would take its
    // requests without noting them.
    rio_dir* clone_writable() override { return new NotingFolder(native_path(), asked_); }
    // Notes the code before passing the request on, so the real folder still handles it.
    void query(file_query* request) override {
        asked_->push_back(request->code);
        posix_dir::query(request);
    }

private:
    std::vector<uint32_t>* asked_;
};

TEST(AlgorithmFiles, ASavedFileReadsBackToTheSameSteps) {
    TempDir dir;
    WProgramRandom random;
    WContainer saved;
    Compose(saved, &random);
    std::vector<uint32_t> asked;
    NotingFolder folder(dir.path(), &asked);
    ASSERT_TRUE(wiper_save_algorithm_file(folder, FXWString(u"five.ini"), saved));
    // The volume is asked to write its cached data back ("DMNT").
    EXPECT_EQ(asked, std::vector<uint32_t>{0x544E4D44u});
    // Compares the whole file, so the CR LF line ends, the two spaces after "write" and the step
    // order are all fixed here. The complement is stored as a reference to the previous pattern,
    // not as bytes.
    EXPECT_EQ(ReadFile(dir.file("five.ini")),
              "[COMMON]\r\nCP = UTF-8\r\n\r\n[Five steps]\r\n"
              ";Zeros, two bytes, random data, their complement, then a check.\r\n"
              "write  =0x00\r\nwrite  =0xAB:0x0C\r\nwrite  =random, 512\r\nwrite  =!previous\r\n"
              "verify = previous\r\n");

    // Saving again replaces the file rather than adding to it.
    ASSERT_TRUE(wiper_save_algorithm_file(folder, FXWString(u"five.ini"), saved));
    // A fresh container, so that nothing of the composed algorithm can pass for loaded data.
    WContainer loaded;
    ASSERT_EQ(wiper_load_algorithm_file(folder, FXWString(u"five.ini"), loaded, &random), WIPER_LOAD_DONE);
    ASSERT_EQ(loaded.Algorithms().size(), 1u);
    const WAlgorithm& back = *loaded.Algorithms().front();
    EXPECT_EQ(back.Name(), "Five steps");
    ASSERT_EQ(back.StepCount(), 5u);
    // Covers the four writing steps only; the fifth is a verify step and is checked by its own
    // kind below.
    const int32_t kinds[] = {WPattern::kind_bytes, WPattern::kind_bytes, WPattern::kind_random,
                             WPattern::kind_complement};
    for (int32_t n = 1; n <= 4; ++n) {
        // Stops the test before the next line would follow a null pattern.
        ASSERT_NE(back.FindPass(n)->GetPattern(), nullptr) << n;
        EXPECT_EQ(back.FindPass(n)->GetPattern()->kind, kinds[n - 1]) << n;
    }
    EXPECT_EQ(back.FindPass(3)->GetPattern()->size, 512u);
    EXPECT_EQ(back.FindPass(5)->kind, WPass::verify);
}

// In "a line not understood" a complete algorithm comes before the broken line, and the load still
// keeps none of it. In "verify first" the write comes too late for the check ahead of it.
TEST(AlgorithmFiles, FilesWithoutAUsableFirstAlgorithmLeaveNothing) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"verify first", "[COMMON]\r\nCP = UTF-8\r\n\r\n[Check]\r\nverify = previous\r\nwrite = 0x00\r\n"},
        {"no algorithm", "[COMMON]\r\nCP = UTF-8\r\n"},
        {"complement first", "[COMMON]\r\n\r\n[Odd]\r\np = 0x55\r\nwrite = !p\r\n"},
        {"a line not understood", "[COMMON]\r\n\r\n[Half]\r\nwrite = 0x00\r\n[broken\r\n"},
        {"empty file", ""},
    };
    TempDir dir;
    posix_dir folder(dir.path());
    WProgramRandom random;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream is a temporary, so the text is flushed and the file closed at the end of this
        // statement, before the load opens it. Each case overwrites the file of the one before.
        std::ofstream(dir.file("x.ini"), std::ios::binary) << c.text;
        WContainer container;
        // Filled beforehand, so that the empty container below proves the failed load cleared it.
        Compose(container, &random);
        EXPECT_EQ(wiper_load_algorithm_file(folder, FXWString(u"x.ini"), container, &random), WIPER_LOAD_NOT_USABLE);
        EXPECT_TRUE(container.Algorithms().empty());
    }
    // A file that cannot be opened leaves what was there.
    WContainer container;
    Compose(container, &random);
    // Both a name that is not there and an empty name count as unopened. Unlike an unusable file,
    // they leave the one composed algorithm in place.
    EXPECT_EQ(wiper_load_algorithm_file(folder, FXWString(u"missing.ini"), container, &random), WIPER_LOAD_UNOPENED);
    EXPECT_EQ(wiper_load_algorithm_file(folder, FXWString(), container, &random), WIPER_LOAD_UNOPENED);
    EXPECT_EQ(container.Algorithms().size(), 1u);
}

// A tmpfs of the test's own, mounted for the test's life.
class OwnMount {
public:
    // A failed mount is only remembered, not reported, so that the test can skip where mounting is
    // not possible.
    OwnMount(const std::string& point, unsigned long flags, const char* options) : point_(point) {
        ::mkdir(point.c_str(), 0755);
        mounted_ = ::mount("wipertest", point.c_str(), "tmpfs", flags, options) == 0;
    }
    // Unmounts only what this object mounted. Objects declared after the TempDir are destroyed
    // before it, so the mount is gone by the time the folder around it goes.
    ~OwnMount() {
        if (mounted_) ::umount(point_.c_str());
    }
    bool mounted() const { return mounted_; }

private:
    std::string point_;
    bool mounted_ = false;
};

TEST(AlgorithmFiles, SavesThatCannotBeDoneFail) {
    TempDir dir;
    WProgramRandom random;
    WContainer saved;
    Compose(saved, &random);
    // A long description so that the file cannot fit a nearly full folder.
    saved.Algorithms().front()->SetDescription(std::string(20000, 'x'));

    // The path is never created, so the save has no folder to write into.
    posix_dir missing(dir.file("no such folder"));
    EXPECT_FALSE(wiper_save_algorithm_file(missing, FXWString(u"a.ini"), saved));
    posix_dir folder(dir.path());
    EXPECT_FALSE(wiper_save_algorithm_file(folder, FXWString(), saved));

    // Skipping returns from the test here; the two checks above need no mount and have already
    // run.
    if (getuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    // 8 KiB is 8192 bytes, less than the 20000 of the description alone, so the save must run out
    // of space.
    OwnMount full(dir.file("full"), 0, "size=8k");
    // Root is not held back by permission bits, so the refusal to write has to come from the mount
    // itself.
    OwnMount read_only(dir.file("ro"), MS_RDONLY, "size=8k");
    if (!full.mounted() || !read_only.mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here";
    posix_dir full_folder(dir.file("full"));
    EXPECT_FALSE(wiper_save_algorithm_file(full_folder, FXWString(u"a.ini"), saved));
    posix_dir read_only_folder(dir.file("ro"));
    EXPECT_FALSE(wiper_save_algorithm_file(read_only_folder, FXWString(u"a.ini"), saved));
}

}  // namespace algorithm_files_test
