#pragma once
// The question put to the user when an object is found in use just before
// its first write, and the objects a run left out on the answer.
#include "diskaccess/device_use.h"
#include "runtime/string.h"

#include <functional>
#include <string>
#include <utility>

enum class da_in_use_answer { free, left_out, stopped };

// What the object is, for the question's title: a whole disk or sectors of
// it, a partition, or free space.
enum class da_in_use_kind { disk, partition, free_space };

// What a run wrote of the object before this step, for the question and the
// stop: nothing yet, or its whole wipe, with its format or its deletion still
// to come.
enum class da_in_use_step { first_write, format_after_wipe, delete_after_wipe };

// What the question knows of the object beyond the range it guards.
struct da_in_use_object {
    da_in_use_object() = default;
    // A name alone: a disk or sectors of it, at its first write.
    da_in_use_object(Processor::String name, da_in_use_kind kind = da_in_use_kind::disk)
        : name(std::move(name)), kind(kind) {}

    // How the user knows it: "partition 2 of disk 1".
    Processor::String name;
    // Its own sectors (own_count 0: the guarded range): what "leave it
    // out" keeps for the rest of the run. A wipe range may reach over
    // sectors beside it that a neighbour's range takes too; those are not
    // the object's to keep.
    da_sector own_first = 0;
    da_sector own_count = 0;
    // Called after every look (before a question is put, and once one
    // finds the object free): whether what the object was chosen by still
    // holds. False stops it; the check says why itself.
    std::function<bool()> still_as_chosen;
    // Its empty partition table was written earlier in the run: the
    // question and the stop say so in place of "nothing written".
    bool table_emptied = false;
    da_in_use_kind kind = da_in_use_kind::disk;
    // Its wipe was written earlier in the run: the question and the stop say
    // it was wiped and that this step was not written.
    da_in_use_step step = da_in_use_step::first_write;
};

// Guards sectors [first, first + count) of the disk in `scope` (count 0:
// all of it) and, while its look finds a use, asks the lock question with
// LOCK_QUESTION_IN_USE (and the flag of the object's kind) and a text
// naming the object and the use. Looking again renews the scope's look;
// leaving it out records the object's own sectors as left out for the rest
// of the run; stopping reports through the error hook that the run stopped
// there; a failed check stops too. A range that meets sectors left out
// before in the run is left out without a look or a question: callers that
// can write around them trim their range first (da_trim_left_out).
da_in_use_answer da_guard_or_ask(da_device_use_scope& scope, const stddisk* disk, da_sector first,
                                 da_sector count, const da_in_use_object& object);
da_in_use_answer da_guard_or_ask(da_device_use_scope& scope, const stddisk* disk, da_sector first,
                                 da_sector count, const Processor::String& object);

// Whether a range left out in this run meets [first, first + count) of the
// disk (count 0: all of it).
bool da_left_out(const stddisk* disk, da_sector first, da_sector count);
// Cuts the sectors left out in this run from either end of the range
// (count 0: all of the disk, which is then left as it is). Nothing is cut
// from its middle: the caller finds that with da_left_out afterwards.
// False when nothing is left of the range.
bool da_trim_left_out(const stddisk* disk, da_sector& first, da_sector& count);
// A new run: nothing is left out, no table was emptied, nothing wiped.
void da_forget_left_out();
// The range of the disk was wiped whole in this run; whether a range lies
// inside one so wiped. By the device's path, as the emptied tables.
void da_note_wiped(const stddisk* disk, da_sector first, da_sector count);
bool da_wiped(const stddisk* disk, da_sector first, da_sector count);
// The disk's empty table was written in this run (a whole disk's wipe
// writes it before its overwrite, which may yet write nothing). Asked by
// the device's path: a rescan may have made a new disk object for it.
void da_note_table_emptied(const stddisk* disk);
bool da_table_emptied(const std::string& device_path);
