#pragma once
// User operations: disk operations that the host application defines and
// that the library knows only by a registered id. The host creates an
// operation (it registers itself under the smallest free id), queues the id
// with DA_QUEUE_USER_OPERATION, and answers the user-operation hooks from
// the registry: the size hook with GetAmountOfWork, the run hook with
// Execute.
//
// The registry has no lock: operations are created, queued and destroyed
// while no commit runs, and looked up by the hooks during one.
#include "diskaccess/da_types.h"
#include "diskaccess/disk_objects.h"
#include "diskaccess/wipe_log.h"
#include "runtime/string.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

class stddisk;
class WAlgorithm;

namespace DaProcessor {

class UserOperation {
public:
    using Registry = std::list<UserOperation*>;

    // Registers the new operation under the smallest free id.
    UserOperation();
    // Takes the operation out of the registry.
    virtual ~UserOperation();
    UserOperation(const UserOperation&) = delete;
    UserOperation& operator=(const UserOperation&) = delete;

    // The operation's work in sectors.
    virtual std::uint64_t GetAmountOfWork() = 0;
    // Replaces out with the one-line description.
    virtual void GetDescription(Processor::String& out) = 0;
    // Carries the operation out; true on success.
    virtual bool Execute() = 0;

    std::int32_t id = 0;  // at least 1 once registered
    // What DA_QUEUE_USER_OPERATION answered for this operation; the host's.
    da_value queued = 0;

    // Appends op under the smallest id not in use; returns the id.
    static std::int32_t Register(UserOperation* op);
    // The first registered operation with that id, or End().
    static Registry::iterator Find(std::int32_t id);
    static Registry::iterator End();
    // The first operation whose `queued` equals value, or none.
    static UserOperation* FindQueued(da_value value);
    // The operations in registration order.
    static const Registry& Registered();
    // For a host whose operations the registry keeps: deletes the operation
    // queued under the log entry `serial` that leaves the log (release hook).
    static void ReleaseQueued(da_value serial);

    // What a host's hooks answer from the registry. Run: the operation's
    // Execute, false when the id is not registered. Size: the amount of work
    // into *amount when the id is registered, else *amount stays.
    static bool RunRegistered(std::uint32_t id);
    static void SizeRegistered(std::uint32_t id, std::uint64_t* amount);
};

// The range a wipe of the selected holder covers: its own sectors widened
// over the sectors no holder of the disk covers on either side (towards the
// start never below the first track's end unless the holder starts there,
// towards the end up to the disk's end). When another holder overlaps it,
// its own range. The selection and the logging mode are left as they were;
// nothing is logged. False when no holder is selected.
bool WipeRangeOfSelection(da_sector* first, da_sector* count);

// Wipes the selected disk or partition with an algorithm.
class AlgorithmWipeOperation : public UserOperation {
public:
    // The caller has selected the computer, the disk and, for a partition,
    // the holder. With partition false the holder selection is dropped and
    // the whole disk is wiped. The algorithm must outlive the operation.
    AlgorithmWipeOperation(WAlgorithm* algorithm, bool partition);
    ~AlgorithmWipeOperation() override;

    // Pass count x sectors.
    std::uint64_t GetAmountOfWork() override;
    void GetDescription(Processor::String& out) override;
    // Runs the algorithm over the range; false when the wipe failed, was
    // cancelled, or the disk (its handle and device) is no longer there.
    // Just before its first write it looks at who uses the range; while
    // something does, the lock question (LOCK_QUESTION_IN_USE) decides
    // whether to look again, leave the object out (true, left_out) or stop.
    // The tables it was chosen by are read again after every look: when
    // another program changed them, nothing is written and the run stops.
    // Sectors left out before in the run are cut from the ends of its range.
    bool Execute() override;

    WAlgorithm* algorithm;        // not owned
    std::unique_ptr<DaHolder> holder;  // what is wiped, as it can be selected again
    stddisk* disk = nullptr;      // not owned
    // Find the disk again before it is written: a rescan makes new disk
    // objects, and may hand the handle to another device.
    da_value disk_handle = 0;
    std::string device_path;
    da_sector first_sector = 0;
    da_sector sector_count = 0;
    bool partition;
    Processor::String description;
    // How the user knows the object: "partition 2 of disk 1".
    Processor::String object_name;
    // The object's own sectors, within the range its wipe covers.
    da_sector own_first = 0;
    da_sector own_count = 0;
    // The last run found the object in use and was told to leave it out:
    // nothing of it was written, and the run went on with the rest.
    bool left_out = false;
    // What the last run did with the object, for the host's account of it.
    enum class outcome {
        not_run,
        wiped,
        in_use_left_out,  // a look found it in use and the user left it out
        beside_left_out,  // not written: sectors left out with another object lie in its range
        not_written,      // stopped or failed before its first sector was written
        stopped_at_question,  // the user stopped the run at the question about it: not written
        written_in_part,  // its wipe wrote a sector of it, then failed or was cancelled
    };
    outcome result = outcome::not_run;
    // A whole disk whose empty table this run wrote before the wipe's own
    // look: with any outcome short of a write, the table is gone all the same.
    bool table_emptied = false;
    // What the runs of this operation did; the host reads it, also while
    // the wipe runs on the committing thread.
    wipe_log log;
};

// Overwrites a range with passes of 0x00 and 0xFF in turn.
class SimpleWipeOperation : public UserOperation {
public:
    SimpleWipeOperation(stddisk* disk, da_sector first_sector, da_sector sector_count,
                        std::uint32_t passes);

    std::uint64_t GetAmountOfWork() override;
    void GetDescription(Processor::String& out) override;
    // False, with nothing written, when the disk (its handle and device) is
    // no longer there.
    bool Execute() override;

    stddisk* disk;  // not owned; read only after it was found again
    // As for the algorithm wipe: the disk is found again before it is
    // written or described, since a rescan frees the object.
    da_value disk_handle = 0;
    std::string device_path;
    std::uint32_t disk_number = 0;
    da_sector first_sector;
    da_sector sector_count;
    std::uint32_t passes;
    wipe_log log;  // as for the algorithm wipe
};

}  // namespace DaProcessor
