#include "diskeditor/host.h"

#include "diskaccess/disk.h"
#include "diskaccess/in_use_question.h"
#include "diskeditor/globals.h"
#include "diskeditor/open_dialog.h"

#include "appframe/quorvel_app.h"
#include "runtime/message_catalogue.h"

#include <string>

namespace {

FXQuorvelApp* host_application = nullptr;
de_specimen* host_specimen = nullptr;

constexpr int kDiskOpWrite = 3;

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

de_write_action::de_write_action(const stddisk* disk, std::uint64_t first, std::uint64_t count) {
    if (!disk || count == 0)
        return;
    // Sectors chosen by number: the disk's layout has no say in them.
    const da_in_use_object object = da_in_use_object::by_device(
        Processor::format_message_text(1763, static_cast<std::int64_t>(disk->disk_number())));
    ok_ = da_ask_before_write(scope_, disk, first, count, object) == da_in_use_answer::free;
}
