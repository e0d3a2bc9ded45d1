/*
 * Holds the front's shared state and the small functions through which other code reaches it. The
 * context is a single static object; the log functions are kept beside it, so they outlive a
 * reset. The last functions connect computers and holders described by an image with that image's
 * own partition check.
 */
#include "front/front_context.h"
#include "front/partition_edit_execution.h"

#include "disk/cancel_flag.h"
#include "front/front_codes.h"
#include "front/image_computer.h"
#include "front/pending.h"

#include <new>

namespace {

da_context context;
da_log_append_fn log_append = nullptr;
da_count_fn log_length = nullptr;
da_count_fn stack_depth = nullptr;

}  // namespace

da_context& da_ctx() { return context; }

// Pending records go first, while the context still exists. Rebuilding the object in place
// restores the member defaults and keeps its address, so references from da_ctx stay usable. The
// cancel flag and the boot area memory lie outside the context and need their own reset.
void da_context_reset() {
    da_pending_clear();
    context.~da_context();
    new (&context) da_context();
    da_set_cancel(false);
    partition_edit::forget_boot_area_memory();
}

bool da_code_is_loggable(std::uint32_t code) { return da_code_has(code, da_code_flag::logged); }

bool da_logging_allowed() {
    return !context.sizing && !context.real && !context.unlogged && !context.pending_view && !context.image_job_view;
}

void da_set_log_append(da_log_append_fn fn) { log_append = fn; }
da_log_append_fn da_get_log_append() { return log_append; }

void da_set_log_counters(da_count_fn length, da_count_fn depth) {
    log_length = length;
    stack_depth = depth;
}

std::uint32_t da_installed_log_length() { return log_length ? log_length() : 0; }
std::uint32_t da_installed_stack_depth() { return stack_depth ? stack_depth() : 0; }

void da_set_error(std::uint32_t error) { context.error = error; }

void da_set_last_message(const resizer::MessageRecord* message) { context.last_message = message; }

std::uint32_t da_context_init_flags() { return context.init_flags; }

std::uint32_t da_image_job_word() { return context.image_job.word; }

void da_pending_iterator_reset() { context.pending_iterator = nullptr; }

// A null computer gives false, since dynamic_cast passes null through.
bool da_is_image_computer(const da_computer* c) { return dynamic_cast<const archive_computer*>(c) != nullptr; }

std::uint64_t da_volume_change_stamp(const vol_handler*) { return 0; }

// Returns null without any check when the holder is not image-described, has no disk, or its
// computer has no image. Otherwise the image finds the partition by item_index and checks it with
// the given entry.
const resizer::MessageRecord* da_image_analyse(da_fs_info* entry, holder* h) {
    archive_holder* partition = da_as_image_holder(h);
    archive_computer* computer = partition && partition->disk ? da_as_image_computer(partition->disk->computer) : nullptr;
    if (!computer || !computer->image())
        return nullptr;
    return computer->image()->check_partition(partition->item_index, entry);
}
