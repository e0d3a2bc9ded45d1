#pragma once
// The one way a write action asks whether what it writes is in use, just
// before its first write: every writer of the library and of the layers
// above it comes through here. The object it asks about carries what it was
// chosen by; one chosen by a partition table is checked against the tables
// on the disk after every look.
#include "diskaccess/da_types.h"
#include "diskaccess/device_use.h"
#include "runtime/string.h"

#include <cstdint>

class stddisk;

enum class da_in_use_answer {
    free,            // the action may write the range
    left_out,        // the user left it out: nothing written, the run goes on
    stopped,         // the user stopped the run there
    tables_changed,  // the tables it was chosen by are no longer on the disk
};

// How a write action says that the tables its object was chosen by changed.
enum class da_chosen_action {
    wipe,         // a wipe of the object
    change,       // a format, label, delete or partition edit
    table_write,  // writing the partition table itself
};

// What the object is, for the question's title: a whole disk or sectors of
// it, a partition, or free space.
enum class da_in_use_kind { disk, partition, free_space };

// What a run wrote of the object before this step, for the question and the
// stop: nothing yet, or its whole wipe, with its format or its deletion still
// to come.
enum class da_in_use_step { first_write, format_after_wipe, delete_after_wipe };

// What the question knows of the object beyond the range it guards.
class da_in_use_object {
public:
    // Chosen by the device itself: a whole disk, or sectors by number.
    // Its layout does not matter to the action.
    static da_in_use_object by_device(const Processor::String& name);
    // Chosen by `disk`'s partition tables (a partition, a free area, a
    // table sector): they are read again after every look, and where they
    // changed or can no longer be read, the action stops before its first
    // write, said in the action's words. `operation` is the front code the
    // stop is reported with.
    static da_in_use_object by_tables(const Processor::String& name, stddisk* disk, da_chosen_action action,
                                      std::uint32_t operation);

    // How the user knows it: "partition 2 of disk 1".
    Processor::String name;
    // Its own sectors (own_count 0: the guarded range): what "leave it
    // out" keeps for the rest of the run. A wipe range may reach over
    // sectors beside it that a neighbour's range takes too; those are not
    // the object's to keep.
    da_sector own_first = 0;
    da_sector own_count = 0;
    // Its empty partition table was written earlier in the run: the
    // question and the stop say so in place of "nothing written".
    bool table_emptied = false;
    // The caller compared the tables just before (a table write at the
    // start of its walk, which then rewrites the chain sector by sector):
    // they are read again only after a question waited.
    bool compared_just_before = false;
    da_in_use_kind kind = da_in_use_kind::disk;
    // Its wipe was written earlier in the run: the question and the stop say
    // it was wiped and that this step was not written.
    da_in_use_step step = da_in_use_step::first_write;
    // One write of its own (sectors, a range, a file), not a step of a run:
    // there is no rest to go on with, so the question offers looking again
    // and stopping, says writing and not wiping, and what a run left out is
    // asked about again rather than passed over.
    bool single_write = false;

    stddisk* tables_disk() const { return tables_disk_; }
    da_chosen_action action() const { return action_; }
    std::uint32_t operation() const { return operation_; }

private:
    explicit da_in_use_object(const Processor::String& object_name) : name(object_name) {}
    stddisk* tables_disk_ = nullptr;
    da_chosen_action action_ = da_chosen_action::change;
    std::uint32_t operation_ = 0;
};

// Guards sectors [first, first + count) of the disk in `scope` (count 0:
// all of it) and, while its look finds a use, asks the lock question with
// LOCK_QUESTION_IN_USE and a text naming the object and the use. Looking
// again renews the scope's look; leaving it out records the object's own
// sectors as left out for the rest of the run; stopping reports through
// the error hook that the run stopped there. A single write is asked with
// LOCK_QUESTION_WRITE, and every answer but looking again stops it. An object chosen by tables has
// them read again after each look; a change stops it, said through the
// error hook. A range that meets sectors left out before in the run is left
// out without a look or a question (not a single write): callers that can
// write around them trim their range first.
da_in_use_answer da_ask_before_write(da_device_use_scope& scope, const stddisk* disk, da_sector first,
                                     da_sector count, const da_in_use_object& object);
