/*
 * Keeps one global doubly linked list of operations with a cursor and a running sum of the work
 * before it. Records enter at the tail through AddOperation and belong to the list until
 * ClearOperationList deletes them. The cursor index counts from 1, with 0 meaning before the first
 * record, and has to move together with cursor and done_before, so SetOperationCursor steps to
 * later records rather than jumping.
 */
#include "diskaccess/operation_list.h"

namespace DaProcessor {

namespace {

// Clears itself at exit.
struct owned_list : OperationList {
    ~owned_list() { ClearOperationList(); }
};

owned_list the_list;
bool clear_on_build = true;
UserOperationDescriber describer = nullptr;

void append(OperationRecord* r) {
    OperationList& l = the_list;
    r->prev = l.last;
    r->next = nullptr;
    if (l.last)
        l.last->next = r;
    else
        l.first = r;
    l.last = r;
    ++l.count;
}

}  // namespace

OperationList& GetOperationList() { return the_list; }

void SetOperationListClearOnBuild(bool on) { clear_on_build = on; }

void SetUserOperationDescriber(UserOperationDescriber d) { describer = d; }
UserOperationDescriber GetUserOperationDescriber() { return describer; }

void ClearOperationList() {
    OperationList& l = the_list;
    // Deletes from the tail, reading prev before the record goes; last is null once the loop ends.
    while (OperationRecord* r = l.last) {
        l.last = r->prev;
        delete r;
    }
    l.first = l.cursor = nullptr;
    l.cursor_index = 0;
    l.count = 0;
    l.total_work = 0;
    l.done_before = 0;
    l.divisor = 1;
}

void BuildOperationList(std::uint32_t cursor_index, std::uint8_t) {
    if (clear_on_build)
        ClearOperationList();
    SetOperationCursor(cursor_index);
}

// At the last record nothing moves. With amounts 10, 20 and 30, successive calls from the start
// leave done_before at 0, 10 and 30 and return 2, 3 and 4; a further call returns 4 again.
std::uint32_t NextOperation() {
    OperationList& l = the_list;
    if (l.cursor_index < l.count) {
        if (l.cursor) {
            l.done_before += l.cursor->amount;
            l.cursor = l.cursor->next;
        } else {
            l.done_before = 0;
            l.cursor = l.first;
        }
        ++l.cursor_index;
    }
    return l.cursor_index + 1;
}

void PreviousOperation() {
    OperationList& l = the_list;
    if (l.cursor_index > 1 && l.cursor) {
        l.cursor = l.cursor->prev;
        // The cursor has already moved back, so this takes off the amount NextOperation added when
        // leaving that record.
        l.done_before -= l.cursor->amount;
        --l.cursor_index;
    }
}

void SetOperationCursor(std::uint32_t index) {
    OperationList& l = the_list;
    if (index == 0 || index == 1) {
        l.cursor = index == 0 ? nullptr : l.first;
        l.cursor_index = index == 0 || !l.first ? 0 : 1;
        l.done_before = 0;
        return;
    }
    // Without this limit the first loop below would not end, because NextOperation stops at count.
    if (index > l.count)
        index = l.count;
    while (l.cursor_index < index)
        NextOperation();
    while (l.cursor_index > index)
        PreviousOperation();
}

std::int32_t CurrentOperationText(Processor::String& out) {
    return OperationText(the_list.cursor, out, 0);
}

std::int32_t CurrentOperationName(Processor::String& out) {
    return OperationText(the_list.cursor, out, 1);
}

std::int32_t CurrentOperationSizeUnit() { return the_list.cursor ? the_list.cursor->size_unit : 0; }

std::int32_t OperationText(const OperationRecord* record, Processor::String& out, int which) {
    // A null record leaves out as it was.
    if (!record)
        return 0;
    out = which == 1 ? record->name : record->text;
    return out.length();
}

void AddOperation(const Processor::String& text, std::uint64_t amount) {
    auto* r = new OperationRecord;
    r->text = text;
    r->amount = amount;
    append(r);
}

}  // namespace DaProcessor
