#include "diskeditor/host.h"

#include "diskaccess/disk.h"
#include "diskaccess/in_use_question.h"
#include "diskeditor/dialog_kit.h"
#include "diskeditor/globals.h"
#include "diskeditor/open_dialog.h"

#include "appframe/quorvel_app.h"
#include "runtime/message_catalogue.h"
#include "runtime/string.h"

#include <string>

#include <sys/stat.h>

namespace {

FXQuorvelApp* host_application = nullptr;
de_specimen* host_specimen = nullptr;

constexpr int kDiskOpWrite = 3;

// A device or file a copy writes, as the look and the question know a disk:
// by its path, in sectors of 512 bytes.
class file_target : public stddisk {
public:
    explicit file_target(const std::string& path) { device_path = path; }
    bool raw_op(int, da_sector, void*, da_sector, da_sector*) override { return false; }
};

}  // namespace

void de_set_host(FXQuorvelApp* application, de_specimen* specimen) {
    host_application = application;
    host_specimen = specimen;
    de_init_globals();
    if (application)
        application->getCollator();
}

void de_release_host() {
    de_open_dialogs_free(true);
    de_free_globals();
    host_application = nullptr;
    host_specimen = nullptr;
}

FXQuorvelApp* de_host_app() { return host_application; }
de_specimen* de_host_specimen() { return host_specimen; }

bool de_may_write(const stddisk* disk) {
    return disk && host_specimen && host_specimen->may_edit() && disk->is_writable();
}

bool de_write_sectors(stddisk* disk, std::uint64_t first, const void* buffer, std::uint64_t count) {
    if (!de_may_write(disk) || count == 0)
        return false;
    da_sector done = 0;
    return disk->op(kDiskOpWrite, first, const_cast<void*>(buffer), count, &done) && done == count;
}

bool de_file_write_allowed(const std::string& path, std::uint64_t offset, std::uint64_t count) {
    struct stat st {};
    if (count == 0 || ::stat(path.c_str(), &st) != 0 || !(S_ISBLK(st.st_mode) || S_ISREG(st.st_mode)))
        return true;
    const file_target target(path);
    const Processor::String name = Processor::String::fromUTF8(path);
    da_in_use_object object = da_in_use_object::by_device(S_ISBLK(st.st_mode)
                                                              ? Processor::format_message_text(1676, name)
                                                              : Processor::format_message_text(1366, name));
    object.single_write = true;
    da_device_use_scope scope;
    const std::uint64_t size = target.sector_size;
    const std::uint64_t first = offset / size;
    return da_ask_before_write(scope, &target, first, (offset + count + size - 1) / size - first, object) ==
           da_in_use_answer::free;
}

de_write_action::de_write_action(const stddisk* disk, std::uint64_t first, std::uint64_t count) {
    if (!disk || count == 0)
        return;
    // Under an overlay sectors 0 and 1 are one sector of the disk: a write
    // that holds sector 1 would replace sector 0's bytes.
    if (disk->overlay_shares(first, count)) {
        de_error_box(Processor::message_text(1024));
        return;
    }
    // Sectors chosen by number: the disk's layout has no say in them.
    da_in_use_object object = da_in_use_object::by_device(
        Processor::format_message_text(1763, static_cast<std::int64_t>(disk->disk_number())));
    object.single_write = true;
    // Sector 0 of an overlaid disk is written where the overlay keeps it.
    const std::uint64_t guarded = first == 0 && disk->sector0_remapped() ? 2 : count;
    ok_ = da_ask_before_write(scope_, disk, first, guarded, object) == da_in_use_answer::free;
}
