#include "diskaccess/user_operations.h"

#include "disk/computer.h"
#include "diskaccess/da_param.h"
#include "diskaccess/device_use.h"
#include "disk/in_use_question.h"
#include "diskaccess/disk.h"
#include "diskaccess/disk_objects.h"
#include "diskaccess/front.h"
#include "diskaccess/hooks.h"
#include "diskaccess/operation_list.h"
#include "diskaccess/table_entry.h"
#include "operations/operation_texts.h"
#include "diskaccess/wipe_algorithm.h"
#include "front/front_selection.h"
#include "tables/wipe_range.h"
#include "wipe/wipe_engine.h"
#include "runtime/converter.h"
#include "runtime/message_catalogue.h"
#include "runtime/size_format.h"

#include <algorithm>
#include <limits>
#include <string>

namespace DaProcessor {

namespace {

bool describe_registered(std::uint32_t id, Processor::String& description) {
    auto it = UserOperation::Find(static_cast<std::int32_t>(id));
    if (it == UserOperation::End())
        return false;
    (*it)->GetDescription(description);
    return true;
}

// The registry. At process exit the operations still registered are
// destroyed, first entry first; each takes itself out of the list.
struct registry_holder {
    registry_holder() { SetUserOperationDescriber(describe_registered); }
    ~registry_holder() {
        while (!list.empty())
            delete list.front();
    }
    UserOperation::Registry list;
};

UserOperation::Registry& registry() {
    static registry_holder holder;
    return holder.list;
}

// The size text of a byte count, in the unit that suits it.
icu::UnicodeString size_text(double bytes) {
    return Processor::format_size(bytes, Processor::size_unit_index(bytes, 0), Processor::size_digits_auto);
}

}  // namespace

// --- the registry --------------------------------------------------------------------------

UserOperation::UserOperation() { Register(this); }

UserOperation::~UserOperation() {
    auto it = Find(id);
    if (it != End() && *it == this)
        registry().erase(it);
}

std::int32_t UserOperation::Register(UserOperation* op) {
    std::int32_t candidate = 1;
    while (Find(candidate) != End())
        ++candidate;
    registry().push_back(op);
    op->id = candidate;
    return candidate;
}

UserOperation::Registry::iterator UserOperation::Find(std::int32_t id) {
    Registry& list = registry();
    return std::find_if(list.begin(), list.end(), [id](const UserOperation* op) { return op->id == id; });
}

UserOperation::Registry::iterator UserOperation::End() { return registry().end(); }

UserOperation* UserOperation::FindQueued(da_value value) {
    for (UserOperation* op : registry())
        if (op->queued == value)
            return op;
    return nullptr;
}

const UserOperation::Registry& UserOperation::Registered() { return registry(); }

void UserOperation::ReleaseQueued(da_value serial) {
    if (serial != 0)
        delete FindQueued(serial);
}

bool UserOperation::RunRegistered(std::uint32_t id) {
    auto it = Find(static_cast<std::int32_t>(id));
    return it != End() && (*it)->Execute();
}

void UserOperation::SizeRegistered(std::uint32_t id, std::uint64_t* amount) {
    auto it = Find(static_cast<std::int32_t>(id));
    if (it != End() && amount)
        *amount = (*it)->GetAmountOfWork();
}

// --- the range of a partition wipe ---------------------------------------------------------------

bool WipeRangeOfSelection(da_sector* out_first, da_sector* out_count) {
    return da_wipe_range(da_current_holder(), out_first, out_count);
}

// --- the algorithm wipe ----------------------------------------------------------------------

AlgorithmWipeOperation::AlgorithmWipeOperation(WAlgorithm* algorithm, bool partition)
    : algorithm(algorithm), partition(partition) {
    Processor::String name;
    if (algorithm) {
        Processor::ConverterICU converter(nullptr);
        converter.ToString(name, algorithm->Name().data(), static_cast<std::int32_t>(algorithm->Name().size()));
    }
    const std::int64_t passes = algorithm ? algorithm->PassCount() : 0;

    if (!partition)
        da_command(DA_PARTITION, 0);
    holder = CreateHolder();
    disk = reinterpret_cast<stddisk*>(da_get_value(DA_DISK_OBJECT));
    if (disk) {
        disk_handle = disk->handle();
        device_path = disk->device_path;
    }
    const double sector_size = static_cast<double>(da_get_value(DA_SECTOR_SIZE));

    const auto disk_number = static_cast<std::int64_t>(da_get_value(DA_DISK_NUMBER));
    if (!partition) {
        object_name = Processor::format_message_text(1763, disk_number);
        first_sector = 0;
        sector_count = disk ? da_get_value(DA_LAST_SECTOR) + 1 : 0;
        own_count = sector_count;
        description = Processor::format_message_text(
            1121, da_get_value(DA_DISK_NUMBER), size_text(sector_size * static_cast<double>(sector_count)), name,
            passes);
        return;
    }

    first_sector = da_get_value(DA_FIRST_SECTOR);
    sector_count = da_get_value(DA_SECTOR_COUNT);
    own_first = first_sector;
    own_count = sector_count;
    const auto start = static_cast<std::int64_t>(first_sector);
    const bool unread = holder && !holder->IsFreeSpace() && !holder->IsTable() &&
                        !da_get_value(DA_IS_PARTITION) && (da_get_value(DA_HOLDER_FLAGS) & DA_HOLDER_UNREAD);
    if (holder && holder->IsFreeSpace())
        object_name = Processor::format_message_text(1765, disk_number, start);
    else if (unread)
        object_name = Processor::format_message_text(1374, disk_number, start);
    else if (const da_value number = da_get_value(DA_PARTITION_NUMBER); number != 0)
        object_name = Processor::format_message_text(1764, disk_number, static_cast<std::int64_t>(number));
    else
        object_name = Processor::format_message_text(1766, disk_number, start);
    const double own_bytes = sector_size * static_cast<double>(da_get_value(DA_SECTOR_COUNT));
    WipeRangeOfSelection(&first_sector, &sector_count);

    if (holder && holder->IsFreeSpace()) {
        description = Processor::format_message_text(1122, holder->GetFirstSector(), size_text(own_bytes), name,
                                                     passes);
        return;
    }
    if (unread) {
        description = Processor::format_message_text(1375, disk_number, start, size_text(own_bytes), name, passes);
        return;
    }
    // The disk by its number, as the user sees it in every other text (the
    // handle counts every disk object ever made).
    const auto type = static_cast<std::uint8_t>(da_get_value(DA_PARTITION_TYPE));
    Processor::String type_name;
    PartitionTypeName(type_name, type);
    const Processor::String fs_name =
        FileSystemName(static_cast<std::int32_t>(da_get_value(DA_FS_INDEX)), 16);
    Processor::String label;
    LabelText(label);
    // One more than the usual arguments: whether there is a label, so that
    // the text shows none rather than an empty one.
    description = Processor::format_message_text(
        1123, disk_number, da_get_value(DA_PARTITION_NUMBER), da_get_value(DA_DISK_COUNT) > 1 ? 1 : 0, type,
        type_name, type_name.isEmpty() ? 0 : 1, fs_name, label, size_text(own_bytes), name, passes,
        label.isEmpty() ? 0 : 1);
}

AlgorithmWipeOperation::~AlgorithmWipeOperation() = default;

std::uint64_t AlgorithmWipeOperation::GetAmountOfWork() {
    return algorithm ? static_cast<std::uint64_t>(algorithm->PassCount()) * sector_count : 0;
}

void AlgorithmWipeOperation::GetDescription(Processor::String& out) { out = description; }

bool AlgorithmWipeOperation::Execute() {
    // The disk object may have been made again by a rescan since the
    // operation was built: never write through a pointer to one that went,
    // nor to another device that took its handle.
    left_out = false;
    table_emptied = !partition && da_table_emptied(device_path);
    result = outcome::not_written;
    stddisk* found = disk ? da_find_disk(disk_handle) : nullptr;
    if (!algorithm || !found || found->device_path != device_path)
        return false;
    if (!algorithm->IsValid()) {
        // Refused before the disk is touched, and said why.
        std::string text;
        Processor::format_message_text(1196, Processor::String::fromUTF8(algorithm->Name())).toUTF8String(text);
        da_call_error_hook(found->handle(), 0, DA_QUEUE_USER_OPERATION, 0, text.c_str(), 0);
        return false;
    }
    disk = found;
    // What a neighbour left out keeps its sectors: a range that reaches
    // over them at an end is cut there; one that holds them inside is not
    // written at all.
    da_sector first = first_sector;
    da_sector count = sector_count;
    // No look is made at it: it is not named as in use, whether its whole
    // range lay in sectors left out or a part of it.
    if (!da_trim_left_out(disk, first, count) || da_left_out(disk, first, count)) {
        left_out = true;
        result = outcome::beside_left_out;
        return true;
    }
    // The guard of this wipe: one look at who uses the range it writes,
    // taken just before the first write and outside every lock (a run of
    // several objects may have lasted hours since the wizard looked). The
    // engine writes only where it found no use.
    // A partition's or free area's range comes from the tables the wipe was
    // chosen by: when the disk holds others now, nothing of it is written.
    da_device_use_scope guard;
    da_in_use_object object =
        partition ? da_in_use_object::by_tables(object_name, disk, da_chosen_action::wipe, DA_QUEUE_USER_OPERATION)
                  : da_in_use_object::by_device(object_name);
    object.own_first = own_first;
    object.own_count = own_count;
    object.table_emptied = table_emptied;
    if (partition)
        object.kind = holder && holder->IsFreeSpace() ? da_in_use_kind::free_space : da_in_use_kind::partition;
    switch (da_ask_before_write(guard, disk, first, count, object)) {
    case da_in_use_answer::free: break;
    case da_in_use_answer::left_out:
        left_out = true;
        result = outcome::in_use_left_out;
        return true;
    case da_in_use_answer::stopped:
        result = outcome::stopped_at_question;
        return false;
    case da_in_use_answer::tables_changed: return false;
    }
    // The wipe asks about every error itself: neither an "ignore all" nor a
    // cancelled transfer of the disk layer from before may carry into it.
    const bool ignore_all = disk->ignore_all.exchange(false);
    disk->cancelled.store(false);
    da_algorithm_wipe wipe(disk, algorithm);
    wipe.log = &log;
    const bool ok = wipe.run(first, count);
    if (ignore_all)
        disk->ignore_all.store(true);
    // "In part" only where the engine wrote a sector of it.
    result = ok ? outcome::wiped : wipe.sectors_written != 0 ? outcome::written_in_part : outcome::not_written;
    if (ok)
        da_note_wiped(disk, first, count);
    return ok;
}

// --- the simple wipe -------------------------------------------------------------------------

SimpleWipeOperation::SimpleWipeOperation(stddisk* disk, da_sector first_sector, da_sector sector_count,
                                         std::uint32_t passes)
    : disk(disk), first_sector(first_sector), sector_count(sector_count), passes(passes) {
    if (disk) {
        disk_handle = disk->handle();
        device_path = disk->device_path;
        disk_number = disk->disk_number();
    }
}

std::uint64_t SimpleWipeOperation::GetAmountOfWork() { return sector_count * passes; }

void SimpleWipeOperation::GetDescription(Processor::String& out) {
    out = Processor::format_message_text(1187, passes, disk_number, sector_count);
}

bool SimpleWipeOperation::Execute() {
    stddisk* found = disk ? da_find_disk(disk_handle) : nullptr;
    if (!found || found->device_path != device_path)
        return false;
    disk = found;
    // Written only where a look just now found no other user; a held range
    // is asked about as an algorithm's wipe is. This operation has no way
    // to go on without its range, so one left out is not wiped: a failure.
    da_device_use_scope guard;
    const da_in_use_object object =
        da_in_use_object::by_device(Processor::format_message_text(1763, static_cast<std::int64_t>(disk_number)));
    if (da_ask_before_write(guard, disk, first_sector, sector_count, object) != da_in_use_answer::free)
        return false;
    da_simple_wipe wipe(disk, passes);
    wipe.log = &log;
    // The run counts its finished passes itself; the reports cover all
    // passes of the range.
    wipe.chunk_counter = 1;
    wipe.passes_done = 1;
    wipe.report_counter = 1;
    wipe.total_factor = passes;
    wipe.done_factor = 0;
    return wipe.run(first_sector, sector_count);
}

}  // namespace DaProcessor
