#pragma once
// The operations of a run as the user sees them: one line of text per
// pending operation, its amount of work scaled for a progress display, and a
// cursor on the operation being carried out. One process-wide list, built
// before a commit and read by the runner and the host's dialogs.
//
// The list is not locked: its users serialise it (the runner holds its own
// mutex around builds and cursor moves).
#include "diskaccess/da_types.h"
#include "runtime/string.h"

#include <cstdint>

namespace DaProcessor {

struct OperationRecord {
    OperationRecord* next = nullptr;
    OperationRecord* prev = nullptr;
    Processor::String text;  // the line shown to the user
    Processor::String name;  // the operation's name (empty for user operations)
    std::int32_t size_unit = 0;  // unit (0 to 4) of the sizes in the text
    std::uint64_t amount = 0;    // work after scaling
};

struct OperationList {
    OperationRecord* first = nullptr;
    OperationRecord* last = nullptr;
    OperationRecord* cursor = nullptr;  // the running operation, or none
    std::uint32_t cursor_index = 0;     // 0 none, else 1-based
    std::uint32_t count = 0;
    std::uint64_t divisor = 1;       // raw amounts were divided by this
    std::uint64_t total_work = 0;    // sum of the scaled amounts
    std::uint64_t done_before = 0;   // scaled amounts of the records before the cursor
};

// The one list.
OperationList& GetOperationList();

// Rebuilds the list from the front's pending operations and puts the cursor
// on `cursor_index`. Mode 1 reads the pending records as they are (the
// runner, before a commit); mode 0 lets the front rebuild the model in
// sizing mode first and keeps lock refreshes on meanwhile (the host's
// dialogs).
void BuildOperationList(std::uint32_t cursor_index, std::uint8_t mode);
void ClearOperationList();
// Whether a build clears the list first (on from the start).
void SetOperationListClearOnBuild(bool on);

// Moves the cursor to the next record; returns cursor_index + 1 (the old
// index + 1 when the cursor is already on the last record).
std::uint32_t NextOperation();
void PreviousOperation();
void SetOperationCursor(std::uint32_t index);

// The cursor record's text, name and size unit (0 and no change without a
// cursor). The texts return the length.
std::int32_t CurrentOperationText(Processor::String& out);
std::int32_t CurrentOperationName(Processor::String& out);
std::int32_t CurrentOperationSizeUnit();
// which 0: the record's text, 1: its name.
std::int32_t OperationText(const OperationRecord* record, Processor::String& out, int which);

// Appends a record with that text, an empty name and the amount.
void AddOperation(const Processor::String& text, std::uint64_t amount);

// How a line finds the description of a queued user operation: the
// user-operation registry installs this; false (an empty description) when
// the id is not registered or nothing is installed.
using UserOperationDescriber = bool (*)(std::uint32_t id, Processor::String& description);
void SetUserOperationDescriber(UserOperationDescriber describer);
UserOperationDescriber GetUserOperationDescriber();

// What the name of an operation is chosen from: one holder copy of a
// pending record as the front's pending view reads it (view 0 the holder
// before the operation, 1 after it, 2 a second holder it involves).
struct OperationView {
    da_value disk = 0;              // name handle
    std::uint32_t image_computer = 0;
    std::int32_t fs_index = 0;
    std::uint32_t primary = 0;
    std::uint64_t cylinder_size = 0;  // bytes
    std::uint32_t first_cylinder = 0;
    std::uint32_t last_cylinder = 0;
    double size = 0;                  // bytes
    std::uint64_t block_size = 0;     // bytes
    std::uint8_t type = 0;
    std::uint32_t hidden = 0;
    bool designated = false;          // on its computer's designated disk
    bool is_partition = false;        // read for view 2 only
};

// The catalogue number of the operation's name (0: no name).
int OperationNameNumber(std::uint32_t code, const OperationView views[3], da_value argument);

}  // namespace DaProcessor
