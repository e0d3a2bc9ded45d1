// Image computers: opening one from a client's image object (code 53), its
// image-index filter (4, 33), the speed of its disks (95) and the job of its
// image (3).
#include "front/front_ops.h"
#include "disk/cancel_flag.h"
#include "diskaccess/device_use.h"
#include "diskaccess/hooks.h"
#include "front/front_context.h"
#include "front/front_selection.h"
#include "front/image_computer.h"
#include "front/pending.h"

#include <memory>

namespace {

void open_image_computer(da_command_outcome& r) {
    if (!r.argument) {
        da_set_error(DA_ERR_NO_COMPUTER);
        return;
    }
    // The image object is the computer's from now on; its partitions share
    // the front's cancel flag.
    std::unique_ptr<da_image_object> image(reinterpret_cast<da_image_object*>(r.argument));
    auto* c = new archive_computer(std::move(image), da_cancel_requested);
    da_select_computer(c);
    r.code = DA_COMPUTER;
    r.argument = c->id;
}

// The first disk of the computer, in list order, whose image index lies
// above the filter (any disk while there is none); -1 without one.
void next_image_index(archive_computer* c) {
    std::int32_t& filter = da_ctx().image_index;
    for (stddisk* d = c->disks.first; d; d = d->next) {
        const std::int32_t index = da_disk_image_index(d);
        if (filter == -1 || index > filter) {
            filter = index;
            return;
        }
    }
    filter = -1;
}

void set_image_speed(archive_computer* c, da_value speed) {
    if (!speed)
        return;
    for (stddisk* d = c->disks.first; d; d = d->next)
        d->speed = static_cast<std::uint32_t>(speed);
}

// The image's own job: estimated from its size at the speed of its first
// disk, run on the image in a commit.
void run_image_job(archive_computer* c) {
    da_image_object* image = c->image();
    if (da_ctx().sizing) {
        da_pending_op* op = da_estimate_operation(DA_RUN_IMAGE_JOB, nullptr, nullptr, nullptr, 0, 0);
        const std::uint64_t speed = c->disks.first ? c->disks.first->speed : 0;
        op->amount = speed ? image->size() * 1000 / speed : 1000;
        if (!op->amount)
            op->amount = 1;
    }
    if (!da_ctx().real)
        return;
    da_call_operation_hook(DA_RUN_IMAGE_JOB);
    const resizer::MessageRecord* m = nullptr;
    {
        // The image's job is given no disk and guards none: no write of it
        // through the disk layer passes, beside another action's guard too.
        da_device_use_scope reading_only(da_device_use_scope::reading);
        m = image->run(da_cancel_requested, da_get_step_progress_hook());
    }
    if (!m || m->code == resizer::kCodeCancelled)
        return;
    da_set_last_message(m);
    da_call_error_hook(0, 0, DA_RUN_IMAGE_JOB, m->code, m->text, 0);
    da_set_error(DA_ERR_OPERATION);
}

}  // namespace

void da_image_command(da_command_outcome& r) {
    if (r.code == DA_OPEN_IMAGE_COMPUTER) {
        open_image_computer(r);
        return;
    }
    archive_computer* c = da_as_image_computer(da_current_computer());
    if (!c || !c->image()) {
        da_set_error(DA_ERR_NO_COMPUTER);
        return;
    }
    switch (r.code) {
    case DA_RUN_IMAGE_JOB: run_image_job(c); break;
    case DA_NEXT_IMAGE_INDEX: next_image_index(c); break;
    case DA_IMAGE_INDEX: da_ctx().image_index = static_cast<std::int32_t>(r.argument); break;
    case DA_IMAGE_SPEED: set_image_speed(c, r.argument); break;
    default: da_set_error(DA_ERR_UNKNOWN_CODE); break;
    }
}
