/*
 * Describes disks and holders for the in-use question and turns its answer into a go-ahead or a
 * refusal. The names come from the message catalogue, filled with the disk number and, for a
 * holder, its first sector.
 */
#include "front/write_guard.h"

#include "diskaccess/disk.h"
#include "front/front_context.h"
#include "runtime/message_catalogue.h"
#include "tables/holder.h"

#include <cstdint>

Processor::String da_disk_object_name(const stddisk* d) {
    return Processor::format_message_text(1763, static_cast<std::int64_t>(d ? d->disk_number() : 0));
}

Processor::String da_holder_object_name(const holder* h) {
    const stddisk* d = h ? h->get_disk() : nullptr;
    // A missing holder or one without a disk falls back to the disk text with number 0.
    if (!h || !d)
        return da_disk_object_name(d);
    const auto disk_number = static_cast<std::int64_t>(d->disk_number());
    const auto first = static_cast<std::int64_t>(h->first);
    const int text = h->is_free_space() ? 1765 : h->is_unread_area() ? 1374 : 1766;
    return Processor::format_message_text(text, disk_number, first);
}

da_in_use_object da_disk_object(const stddisk* d) { return da_in_use_object::by_device(da_disk_object_name(d)); }

da_in_use_object da_holder_object(const holder* h, da_chosen_action action, std::uint32_t operation) {
    da_in_use_object object =
        da_in_use_object::by_tables(da_holder_object_name(h), h ? h->get_disk() : nullptr, action, operation);
    if (h)
        object.kind = h->is_free_space() ? da_in_use_kind::free_space : da_in_use_kind::partition;
    return object;
}

bool da_front_may_write(da_in_use_answer answer) {
    switch (answer) {
    case da_in_use_answer::free: return true;
    case da_in_use_answer::left_out: return false;
    case da_in_use_answer::stopped:
    case da_in_use_answer::tables_changed: break;
    }
    // Only these two answers set the error, so a caller that gets false must check it to tell a
    // stop from an object left out.
    da_set_error(DA_ERR_OPERATION);
    return false;
}
