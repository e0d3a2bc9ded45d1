// The check of a file about to be written, over a volume of the mount
// manager on a disk of the test's own that the system uses by other means:
// the drive refuses the file, and the box shows the drive's own words for
// that use. The disk-access layer runs its thread, so the test lives with
// the threaded ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "appframe/message_box.h"
#include "appframe/text_view.h"
#include "diskaccess/da_init.h"
#include "diskaccess/device_use.h"
#include "filesys/mount/linux_mount_manager.h"
#include "filesys/mount/mount_platform.h"
#include "temp_dir.h"
#include "views/file_browser.h"
#include "views_fixture.h"

namespace save_target_volume_test {

namespace {

using wipertest::have_program;
using wipertest::run_captured;
using wipertest::run_command;
using wipertest::shell_quote;

// In sectors of 512 bytes, so the partition starts at byte 1048576. The same 2048 is written into
// the sfdisk and mkfs.fat commands and has to change with them.
constexpr std::uint64_t kPartitionStart = 2048;

std::string Utf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Presses OK on the message box that runs, keeping its text.
class BoxReader : public FXObject {
public:
    // Runs as a chore inside the box's modal loop. With no message box up it leaves the text
    // empty, which the test reads as "no box was shown".
    long onDefault(FXObject*, FXSelector, void*) override {
        auto* box = dynamic_cast<FXQMessageBox*>(app->getModalWindow());
        if (!box) return 1;
        // Relies on the layout of the box: the text view is the last child of the first frame's
        // first child.
        FXWindow* top = box->getFirst()->getFirst();
        text = Utf8(dynamic_cast<FXQTextView*>(top->getLast())->getText());
        // The button's own command is sent to the box, which ends the modal loop and lets the
        // blocked caller go on.
        for (FXWindow* button = box->getButtonRow()->getFirst(); button; button = button->getNext())
            if (button->getSelector() == FXQMessageBox::ID_BUTTON_BASE + MBOX_OK)
                box->dispatchMessage(button, fxsel(SEL_COMMAND, button->getSelector()), nullptr);
        return 1;
    }
    FXApp* app = nullptr;
    std::string text;
};

class SaveTargetOnAVolume : public viewstest::ViewsFixture {
protected:
    void SetUp() override {
        // A skip leaves before the manager and the disk-access layer exist. TearDown runs all the
        // same, hence its checks on app, started_ and manager_.
        if (!have_program("sfdisk") || !have_program("mkfs.fat") || !have_program("mdir"))
            GTEST_SKIP() << "sfdisk, mkfs.fat or mtools is missing";
        image_ = dir_.file("disk.img");
        const std::string q = shell_quote(image_);
        // The sizes fit exactly: 64 MiB is 65536 KiB, the partition starts after 1024 KiB, and the
        // 64512 blocks of 1 KiB given to mkfs.fat fill the rest.
        ASSERT_EQ(run_command("truncate -s 64M " + q + " && printf 'label: dos\\n2048,,c\\n' | sfdisk -q " + q +
                              " && mkfs.fat -n VOLUME --offset=2048 " + q + " 64512 >/dev/null"),
                  0);
        auto platform = std::make_unique<MountPlatform>();
        // The path "none" is not created in the folder, so the machine's own floppy and CD-ROM
        // drives stay out of the test.
        platform->floppy_names = {dir_.file("none")};
        platform->cdrom_dir = dir_.file("none");
        set_mount_platform(std::move(platform));
        // The platform and this variable are in place before the manager is built, so whatever it
        // reads then already describes the image.
        setenv("WIPER_DISKS", image_.c_str(), 1);
        manager_ = std::make_unique<LinuxMountManager>(filesys::NetworkPaths::offline());
        da_init(DA_INIT_LOGGED);
        started_ = true;
        OpenScreen(800, 600, 32);
        app->create();
    }
    // Undone roughly in reverse: windows first, then the disk-access layer, then the drives and
    // their manager, and last the settings the manager was built under.
    void TearDown() override {
        if (app) app->destroy();
        da_allow_device_use_overrides(false);
        unsetenv("WIPER_MOUNTINFO");
        if (started_) da_shutdown();
        if (manager_) manager_->ReleaseDrives();
        manager_.reset();
        unsetenv("WIPER_DISKS");
        set_mount_platform(nullptr);
    }

    // The names in the partition's root, by mtools.
    std::string Mdir() {
        std::string out;
        // mtools reads the image file directly, without the disk-access layer, and so gives an
        // independent view of what was written. The offset after @@ is in bytes.
        run_captured("mdir -b -i " + shell_quote(image_) + "@@" + std::to_string(kPartitionStart * 512) + " ::", &out);
        return out;
    }

    wipertest::TempDir dir_;
    std::string image_;
    std::unique_ptr<LinuxMountManager> manager_;
    bool started_ = false;
};

TEST_F(SaveTargetOnAVolume, AVolumeMountedElsewhereIsRefusedInTheDrivesOwnWords) {
    const std::string table = dir_.file("mountinfo");
    // One line in the format of Linux's mountinfo. The image path stands as the mount's source,
    // which ties the entry to the disk; the mount point and the type "fuse" both come back in the
    // expected message.
    std::ofstream(table) << "50 22 0:90 / /mnt/image rw - fuse " << image_ << " rw\n";
    da_allow_device_use_overrides(true);
    setenv("WIPER_MOUNTINFO", table.c_str(), 1);
    const std::string before = Mdir();

    std::unique_ptr<i_dir> drive(manager_->GetComputerDir()->open_dir(u"C:\\"));
    ASSERT_NE(drive, nullptr);
    FXQFileBrowser* browser = FXQFileBrowser::create(drive.get(), app.get(), nullptr, 0);
    browser->openFolder(drive.get(), false);
    // The volume is newly formatted, so NEW.TXT names a file that does not exist yet and still has
    // to give an item.
    ASSERT_NE(browser->setCurrentPath(FXWString(u"NEW.TXT"), false), nullptr);
    BoxReader reader;
    reader.app = app.get();
    // Queued before the check, because checkTarget does not return while its box is up.
    FXChore* chore = app->FXApp::addChore(&reader, 0);
    const bool answer = browser->checkTarget(nullptr, 0);
    // With no text the chore may still be waiting with a pointer to the local reader, so it is
    // withdrawn before the reader goes out of scope.
    if (reader.text.empty()) app->FXApp::removeChore(chore);
    browser->Release();

    EXPECT_FALSE(answer);
    EXPECT_EQ(reader.text, "The volume was not written: " + image_ +
                               " is mounted at /mnt/image (fuse), and a write beside that mount would be lost. "
                               "Unmount it, then try again.");
    // The refusal must also leave no trace on the disk: the root holds the same names as before.
    EXPECT_EQ(Mdir(), before);
}

}  // namespace

}  // namespace save_target_volume_test
