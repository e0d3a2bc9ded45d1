#pragma once
// The wiper's own dialogs run in the test's process on a screen in memory,
// over an image file of the test's own with a partition table, the disk
// editor's host the wiper's; and a watcher that photographs and dumps a
// modal dialog before it answers it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "diskeditor/host.h"
#include "disktools_fixture.h"
#include "graphics/screen.h"
#include "temp_dir.h"
#include "widgets/window_dump.h"
#include "wiper_de_specimen.h"

namespace wipertest {

// Once a modal dialog of the class has run for a few loop steps (so that
// it is drawn), photographs the screen when `png` names a file, dumps the
// windows, runs `during` and sends the dialog `command`.
class ModalPhotographer : public FXObject {
public:
    ModalPhotographer(FXQuorvelApp* app, std::string class_name, uint32_t command, std::string png)
        : app_(app), class_name_(std::move(class_name)), command_(command), png_(std::move(png)) {
        app_->addChoreLocked(this, 1, nullptr, 0, false);
    }
    ~ModalPhotographer() override { app_->removeChores(this, 0); }
    long onDefault(FXObject*, FXSelector selector, void*) override {
        if (fxseltype(selector) != SEL_CHORE) return 0;
        auto* dialog = dynamic_cast<FXWindow*>(app_->getModalWindow());
        if (!dialog || class_name_ != dialog->getClassName() || ++rounds_ < kSettleRounds) {
            app_->addChoreLocked(this, 1, nullptr, 0, false);
            return 1;
        }
        dialog->forceRefresh();
        app_->refresh();
        if (!png_.empty()) shot = GrWriteScreenPng(png_.c_str());
        dump = windowdump::DumpWindows(*app_);
        if (during) during(dialog);
        ++answered;
        dialog->dispatchMessage(dialog, fxsel(SEL_COMMAND, command_), nullptr);
        return 1;
    }

    std::function<void(FXWindow*)> during;
    std::string dump;
    bool shot = false;
    int answered = 0;

private:
    static constexpr int kSettleRounds = 20;
    FXQuorvelApp* app_;
    std::string class_name_;
    uint32_t command_;
    std::string png_;
    int rounds_ = 0;
};

class WiperDialogFixture : public disktoolstest::DaAppFixture {
protected:
    // The image of `bytes` with the partition table `layout` (sfdisk's
    // input, as printf reads it), the only disk discovery finds; the
    // application created on a screen of the size. Skips without sfdisk:
    // the caller returns when IsSkipped() or HasFatalFailure().
    void OpenOnImage(uint64_t bytes, const std::string& layout, int32_t width = 800, int32_t height = 600,
                     int32_t bpp = 32) {
        if (!have_program("sfdisk")) GTEST_SKIP() << "sfdisk missing";
        image_ = dir.file("disk.img");
        ASSERT_EQ(run_command("truncate -s " + std::to_string(bytes) + " " + image_), 0);
        ASSERT_EQ(run_command("printf '" + layout + "' | sfdisk -q " + image_ + " >/dev/null 2>&1"), 0);
        disktoolstest::AllowOnly({image_});
        Create(true, width, height, bpp);
        de_set_host(app.get(), wiper_editor_specimen());
        host_set_ = true;
    }
    void TearDown() override {
        if (host_set_) de_release_host();
    }
    FXWindow* Root() { return app->FXApp::getRootWindow(); }

    std::string image_;

private:
    bool host_set_ = false;
};

}  // namespace wipertest
