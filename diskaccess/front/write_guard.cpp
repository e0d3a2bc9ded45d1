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
    if (!h || !d)
        return da_disk_object_name(d);
    const auto disk_number = static_cast<std::int64_t>(d->disk_number());
    const auto first = static_cast<std::int64_t>(h->first);
    const int text = h->is_free_space() ? 1765 : h->is_unread_area() ? 1374 : 1766;
    return Processor::format_message_text(text, disk_number, first);
}

bool da_guard_front_write(da_device_use_scope& scope, const stddisk* d, da_sector first, da_sector count,
                          const Processor::String& object) {
    switch (da_guard_or_ask(scope, d, first, count, object)) {
    case da_in_use_answer::free: return true;
    case da_in_use_answer::left_out: return false;
    case da_in_use_answer::stopped: break;
    }
    da_set_error(DA_ERR_OPERATION);
    return false;
}
