#include "disk/in_use_question.h"

#include "diskaccess/hooks.h"
#include "runtime/message_catalogue.h"

#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct left_out_range {
    const stddisk* disk;
    da_sector first, end;
};

std::mutex left_out_mutex;
std::vector<left_out_range>& left_out_ranges() {
    static std::vector<left_out_range> ranges;
    return ranges;
}

da_sector left_out_end(da_sector first, da_sector count) {
    const da_sector max = std::numeric_limits<da_sector>::max();
    return count == 0 || count > max - first ? max : first + count;
}

// Who uses the object, said after a colon: the device, what holds it.
icu::UnicodeString in_use_sentence(const da_device_use& use) {
    const Processor::String device = Processor::String::fromUTF8(use.device);
    const Processor::String where = Processor::String::fromUTF8(use.where);
    switch (use.kind) {
    case da_device_use::mounted:
        return Processor::format_message_text(1306, device, where, Processor::String::fromUTF8(use.fs_type));
    case da_device_use::swap: return Processor::format_message_text(1307, device);
    case da_device_use::held: return Processor::format_message_text(1308, device, where);
    case da_device_use::open:
        return Processor::format_message_text(1309, device, where, static_cast<std::int64_t>(use.pid));
    case da_device_use::unknown:
    case da_device_use::none: break;
    }
    return Processor::format_message_text(1310, static_cast<std::int64_t>(use.pid));
}

}  // namespace

da_in_use_answer da_guard_or_ask(da_device_use_scope& scope, const stddisk* disk, da_sector first,
                                 da_sector count, const Processor::String& object) {
    if (da_left_out(disk, first, count))
        return da_in_use_answer::left_out;
    for (da_device_use use = scope.guard(disk, first, count); use; use = scope.guard(disk, first, count)) {
        std::string question;
        Processor::format_message_text(1305, object, in_use_sentence(use)).toUTF8String(question);
        const int answer = da_call_lock_hook(0, LOCK_QUESTION_IN_USE, question.c_str());
        if (answer == LOCK_ANSWER_RETRY || answer == LOCK_ANSWER_DISMOUNT) {
            scope.renew();
            continue;
        }
        if (answer == LOCK_ANSWER_CONTINUE || answer == LOCK_ANSWER_IGNORE) {
            std::lock_guard<std::mutex> hold(left_out_mutex);
            left_out_ranges().push_back({disk, first, left_out_end(first, count)});
            return da_in_use_answer::left_out;
        }
        return da_in_use_answer::stopped;
    }
    return da_in_use_answer::free;
}

bool da_left_out(const stddisk* disk, da_sector first, da_sector count) {
    const da_sector end = left_out_end(first, count);
    std::lock_guard<std::mutex> hold(left_out_mutex);
    for (const left_out_range& range : left_out_ranges())
        if (range.disk == disk && range.first < end && first < range.end)
            return true;
    return false;
}

void da_forget_left_out() {
    std::lock_guard<std::mutex> hold(left_out_mutex);
    left_out_ranges().clear();
}
