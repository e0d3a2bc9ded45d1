#include "disk/in_use_question.h"

#include "disk/device_key.h"
#include "diskaccess/disk.h"
#include "diskaccess/hooks.h"
#include "runtime/message_catalogue.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Held to the device, not to the disk object: a rescan may make new disk
// objects within a run.
struct left_out_range {
    da_device_key key;
    da_sector first, end;
};

std::mutex left_out_mutex;
std::vector<left_out_range>& left_out_ranges() {
    static std::vector<left_out_range> ranges;
    return ranges;
}
// By device path: a rescan may make new disk objects within a run.
std::vector<std::string>& emptied_tables() {
    static std::vector<std::string> paths;
    return paths;
}

da_sector left_out_end(da_sector first, da_sector count) {
    const da_sector max = std::numeric_limits<da_sector>::max();
    return count == 0 || count > max - first ? max : first + count;
}

// Who uses the object, said after a colon: the device, what holds it; what
// a look that cannot tell asks for, in the words of what is to be done.
icu::UnicodeString in_use_sentence(const da_device_use& use, bool single_write) {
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
        if (!use.where.empty())
            return Processor::format_message_text(1281, device, where);
        break;
    case da_device_use::none: break;
    }
    return single_write ? Processor::format_message_text(1675, static_cast<std::int64_t>(use.pid))
                        : Processor::format_message_text(1310, static_cast<std::int64_t>(use.pid));
}

// By device path, as the emptied tables.
struct wiped_range {
    std::string device_path;
    da_sector first, end;
};
std::vector<wiped_range>& wiped_ranges() {
    static std::vector<wiped_range> ranges;
    return ranges;
}

// The question's text and the stop's, by what the run wrote before.
int question_message(const da_in_use_object& object) {
    switch (object.step) {
    case da_in_use_step::format_after_wipe: return 1668;
    case da_in_use_step::delete_after_wipe: return 1670;
    case da_in_use_step::first_write: break;
    }
    return object.table_emptied ? 1319 : 1305;
}

int stop_message(const da_in_use_object& object) {
    if (object.single_write)
        return 1674;
    switch (object.step) {
    case da_in_use_step::format_after_wipe: return 1669;
    case da_in_use_step::delete_after_wipe: return 1671;
    case da_in_use_step::first_write: break;
    }
    return object.table_emptied ? 1320 : 1317;
}

std::uint32_t question_flags(const da_in_use_object& object) {
    const std::uint32_t asker = LOCK_QUESTION_IN_USE | (object.single_write ? LOCK_QUESTION_WRITE : 0u);
    switch (object.kind) {
    case da_in_use_kind::partition: return asker | LOCK_QUESTION_PARTITION;
    case da_in_use_kind::free_space: return asker | LOCK_QUESTION_FREE_SPACE;
    case da_in_use_kind::disk: break;
    }
    return asker;
}

std::atomic<da_tables_check_fn> tables_check{nullptr};

// Whether the tables the object was chosen by are still on the disk; a
// stop says so in the words of the object's action.
bool tables_as_chosen(const da_in_use_object& object) {
    stddisk* disk = object.tables_disk();
    if (!disk)
        return true;
    const da_tables_check_fn check = tables_check.load();
    const std::uint32_t state = check ? check(disk) : 2;
    if (state == 0)
        return true;
    const bool unreadable = state != 1;
    const auto number = static_cast<std::int64_t>(disk->disk_number());
    std::string text;
    switch (object.action()) {
    case da_chosen_action::wipe:
        Processor::format_message_text(unreadable ? 1316 : 1315, object.name, number).toUTF8String(text);
        break;
    case da_chosen_action::change:
        Processor::format_message_text(unreadable ? 1323 : 1322, object.name, number).toUTF8String(text);
        break;
    case da_chosen_action::table_write:
        Processor::format_message_text(unreadable ? 1334 : 1333, number).toUTF8String(text);
        break;
    }
    da_call_error_hook(disk->handle(), 0, object.operation(), 0, text.c_str(), 0);
    return false;
}

bool da_table_emptied_locked(const std::string& device_path) {
    const std::vector<std::string>& paths = emptied_tables();
    return std::find(paths.begin(), paths.end(), device_path) != paths.end();
}

}  // namespace

da_in_use_object da_in_use_object::by_device(const Processor::String& name) { return da_in_use_object(name); }

da_in_use_object da_in_use_object::by_tables(const Processor::String& name, stddisk* disk, da_chosen_action action,
                                             std::uint32_t operation) {
    da_in_use_object object(name);
    object.tables_disk_ = disk;
    object.action_ = action;
    object.operation_ = operation;
    return object;
}

void da_set_tables_check(da_tables_check_fn check) { tables_check.store(check); }

da_in_use_answer da_ask_before_write(da_device_use_scope& scope, const stddisk* disk, da_sector first,
                                     da_sector count, const da_in_use_object& object) {
    // What a run left out is kept for that run's steps; a write of its own
    // looks again.
    if (!object.single_write && da_left_out(disk, first, count))
        return da_in_use_answer::left_out;
    // The tables are read after each look: a holder may change them while
    // the question waits, or while earlier steps of the run were written.
    bool asked = false;
    for (da_device_use use = scope.guard(disk, first, count);; use = scope.guard(disk, first, count)) {
        if ((asked || !object.compared_just_before) && !tables_as_chosen(object))
            return da_in_use_answer::tables_changed;
        if (!use)
            return da_in_use_answer::free;
        asked = true;
        std::string question;
        Processor::format_message_text(question_message(object), object.name,
                                       in_use_sentence(use, object.single_write))
            .toUTF8String(question);
        const int answer = da_call_lock_hook(0, question_flags(object), question.c_str());
        if (answer == LOCK_ANSWER_RETRY || answer == LOCK_ANSWER_DISMOUNT) {
            scope.renew();
            continue;
        }
        // A single write has nothing after it to go on with: leaving it out
        // is stopping it, and nothing is kept as left out.
        if (!object.single_write && (answer == LOCK_ANSWER_CONTINUE || answer == LOCK_ANSWER_IGNORE)) {
            const bool own = object.own_count != 0;
            da_device_key key = da_device_key_of(disk);
            std::lock_guard<std::mutex> hold(left_out_mutex);
            left_out_ranges().push_back({std::move(key), own ? object.own_first : first,
                                         own ? left_out_end(object.own_first, object.own_count)
                                             : left_out_end(first, count)});
            return da_in_use_answer::left_out;
        }
        std::string text;
        Processor::format_message_text(stop_message(object), object.name).toUTF8String(text);
        da_call_error_hook(disk ? disk->handle() : 0, 0, 0, 0, text.c_str(), 0);
        return da_in_use_answer::stopped;
    }
}

bool da_left_out(const stddisk* disk, da_sector first, da_sector count) {
    const da_sector end = left_out_end(first, count);
    const da_device_key key = da_device_key_of(disk);
    std::lock_guard<std::mutex> hold(left_out_mutex);
    for (const left_out_range& range : left_out_ranges())
        if (range.key == key && range.first < end && first < range.end)
            return true;
    return false;
}

bool da_trim_left_out(const stddisk* disk, da_sector& first, da_sector& count) {
    if (count == 0)
        return true;
    da_sector end = left_out_end(first, count);
    const da_device_key key = da_device_key_of(disk);
    std::lock_guard<std::mutex> hold(left_out_mutex);
    // A range cut at one end may then meet another at that end: cut until
    // nothing changes.
    for (bool cut = true; cut && first < end;) {
        cut = false;
        for (const left_out_range& range : left_out_ranges()) {
            if (range.key != key || range.end <= first || end <= range.first)
                continue;
            if (range.first <= first) {
                first = std::min(range.end, end);
                cut = true;
            } else if (range.end >= end) {
                end = range.first;
                cut = true;
            }
        }
    }
    count = end - first;
    return count != 0;
}

void da_forget_left_out() {
    std::lock_guard<std::mutex> hold(left_out_mutex);
    left_out_ranges().clear();
    emptied_tables().clear();
    wiped_ranges().clear();
}

void da_note_wiped(const stddisk* disk, da_sector first, da_sector count) {
    if (!disk || count == 0)
        return;
    std::lock_guard<std::mutex> hold(left_out_mutex);
    wiped_ranges().push_back({disk->device_path, first, left_out_end(first, count)});
}

bool da_wiped(const stddisk* disk, da_sector first, da_sector count) {
    if (!disk || count == 0)
        return false;
    const da_sector end = left_out_end(first, count);
    std::lock_guard<std::mutex> hold(left_out_mutex);
    for (const wiped_range& range : wiped_ranges())
        if (range.device_path == disk->device_path && range.first <= first && end <= range.end)
            return true;
    return false;
}

void da_note_table_emptied(const stddisk* disk) {
    if (!disk)
        return;
    std::lock_guard<std::mutex> hold(left_out_mutex);
    if (!da_table_emptied_locked(disk->device_path))
        emptied_tables().push_back(disk->device_path);
}

bool da_table_emptied(const std::string& device_path) {
    std::lock_guard<std::mutex> hold(left_out_mutex);
    return da_table_emptied_locked(device_path);
}
