#pragma once
// A disk for the editor's tests: an image file of seeded bytes in a folder
// of the test's own, found by discovery as the only disk, that can fail
// chosen reads or writes and can act as opened read-only; a host whose
// capability answers the test sets; and every error text the editor shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unicode/unistr.h>

#include "disk/discovery.h"
#include "disk/disk_u.h"
#include "diskaccess/da_init.h"
#include "diskaccess/front.h"
#include "diskaccess/hooks.h"
#include "diskeditor/dialog_kit.h"
#include "diskeditor/globals.h"
#include "diskeditor/host.h"
#include "front/front_context.h"
#include "seeded_bytes.h"
#include "temp_dir.h"

namespace editortest {

class TestDisk : public disk_u {
public:
    TestDisk(const std::string& path, bool* ok) : disk_u(path, false, ok) {}
    bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override {
        const std::set<da_sector>& bad = code == 2 ? bad_reads : bad_writes;
        auto it = bad.lower_bound(first);
        if ((code == 2 || code == 3) && it != bad.end() && *it < first + count) {
            if (done)
                *done = 0;
            return false;
        }
        if (code == 3)
            sectors_written += count;
        return disk_u::raw_op(code, first, buffer, count, done);
    }
    bool is_writable() const override { return !read_only && disk_u::is_writable(); }

    std::set<da_sector> bad_reads, bad_writes;
    bool read_only = false;
    std::uint64_t sectors_written = 0;
};

// The in-use question as the library asks it and the stop as it reports
// it, through its hooks, while it lives; each question gets `answer`.
class InUseQuestions {
public:
    explicit InUseQuestions(int answer) {
        answer_ = answer;
        asked_.clear();
        reports_.clear();
        da_set_lock_hook(ask);
        da_set_error_hook(report);
    }
    ~InUseQuestions() {
        da_set_lock_hook(nullptr);
        da_set_error_hook(nullptr);
    }
    struct question {
        std::uint32_t flags;
        std::string text;
    };
    const std::vector<question>& asked() const { return asked_; }
    const std::vector<std::string>& reports() const { return reports_; }

private:
    static int ask(da_value, std::uint32_t flags, const char* text) {
        if (flags & LOCK_QUESTION_IN_USE)
            asked_.push_back({flags, text ? text : ""});
        return answer_;
    }
    static int report(da_value, da_value, std::uint32_t, std::uint8_t, const char* text, std::uint8_t) {
        reports_.push_back(text ? text : "");
        return 0;
    }
    static inline int answer_ = LOCK_ANSWER_FAIL;
    static inline std::vector<question> asked_;
    static inline std::vector<std::string> reports_;
};

class TestSpecimen : public de_specimen {
public:
    bool may_edit() override { return edit; }
    bool is_main_window() override { return false; }
    bool edit = true;
};

class EditorDisk : public ::testing::Test {
protected:
    static constexpr std::uint32_t kSector = 512;

    void SetUp() override {
        da_context_reset();
        de_set_host(nullptr, &specimen);
        de_set_error_observer([this](const icu::UnicodeString& text) {
            std::string utf8;
            errors.push_back(text.toUTF8String(utf8));
        });
    }
    void TearDown() override {
        de_set_error_observer({});
        de_switcher_globals_free();
        de_release_host();
        da_shutdown();
        discovery_config none;
        none.allow_list = std::vector<std::string>{};
        none.devfs_roots.clear();
        none.sys_root = none.cmdline_path = none.memory_path = "/nonexistent";
        da_set_discovery_config(none);
        da_context_reset();
    }

    // An image of `sectors` seeded sectors (no partition table), opened as disk 1.
    void open(std::uint64_t sectors, std::uint32_t seed = 7) {
        path = dir.file("disk.img");
        image = wipertest::seeded_bytes(sectors * kSector, seed);
        image[510] = image[511] = 0;  // never a partition table
        wipertest::write_bytes(path, image);
        open_path(path);
    }

    // The device or file at `p`, as it is, opened as disk 1.
    void open_path(const std::string& p) {
        discovery_config config;
        config.allow_list = std::vector<std::string>{p};
        config.devfs_roots.clear();
        config.sys_root = config.cmdline_path = config.memory_path = "/nonexistent";
        config.disk_maker = [this](const std::string& p, bool) -> disk_u* {
            bool ok = false;
            auto made = std::make_unique<TestDisk>(p, &ok);
            if (!ok)
                return nullptr;
            disk = made.get();
            return made.release();
        };
        da_set_discovery_config(config);
        da_init(DA_INIT_LOGGED);
        ASSERT_NE(disk, nullptr);
        ASSERT_EQ(da_get_value(DA_DISK_COUNT), 1u);
    }

    std::vector<std::uint8_t> file_bytes(const std::string& p) const { return wipertest::read_bytes(p); }
    std::vector<std::uint8_t> on_disk() const { return file_bytes(path); }
    // The sectors whose bytes differ between the image as made and as it is.
    std::vector<std::uint64_t> changed_sectors() const {
        const std::vector<std::uint8_t> now = on_disk();
        std::vector<std::uint64_t> out;
        for (std::size_t s = 0; s * kSector < image.size(); ++s)
            if (!std::equal(image.begin() + s * kSector, image.begin() + (s + 1) * kSector, now.begin() + s * kSector))
                out.push_back(s);
        return out;
    }

    wipertest::TempDir dir;
    std::string path;
    std::vector<std::uint8_t> image;
    TestDisk* disk = nullptr;
    TestSpecimen specimen;
    std::vector<std::string> errors;
};

}  // namespace editortest
