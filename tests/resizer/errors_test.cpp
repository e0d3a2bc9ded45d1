// Message records: the user table in its order with its exact texts, the
// out-of-memory handler's own record, and the error classes.
#include "resizer/errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace errors_test {

using namespace resizer;

TEST(MessageRecords, UserTableHoldsEveryCodeOnceInItsOrder) {
    std::vector<int> order;
    // The order is part of the contract: 1, 2, 3, 5, 31, 32 and 34 lead, and the other codes
    // follow in ascending order, 35 records in all.
    for (const MessageRecord& r : kUserMessages) order.push_back(r.code);
    const std::vector<int> expected = {1,  2,  3,  5,  31, 32, 34, 4,  6,  7,  8,  9,  10, 11, 14, 15, 17, 18,
                                       19, 20, 22, 23, 24, 25, 26, 27, 28, 29, 30, 33, 35, 36, 37, 38, 39};
    EXPECT_EQ(order, expected);
    // The four gaps inside the range and the values just outside it, 0 and 40, give null, so a
    // caller of UserMessage has to expect it.
    for (int unused : {0, 12, 13, 16, 21, 40}) EXPECT_EQ(UserMessage(static_cast<std::uint8_t>(unused)), nullptr);
}

TEST(MessageRecords, TextsAsUsersSeeThem) {
    // Expected code and text of a record. Entries written with an address operator are record
    // objects of their own; the others are already pointers.
    struct Case {
        const MessageRecord* record;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {msg::Unhandled, 1, "Internal error: unhandled exception"},
        {msg::Cancelled, 34, "Operation canceled by user"},
        {msg::InodeCorrupted, 18, "I-node corrupted"},
        {msg::UnsupportedFsVersion, 10, "Unsupported FS version"},
        {msg::UnfinishedJournal, 30, "Journal contains unfinished transactions"},
        {msg::BadBlocksPreventResize, 35, "Unable to resize partition with bad blocks"},
        {msg::DiskFull, 39, "Disk is full"},
        {&msg::UncheckedBackup, 1, "Internal error: unable to backup unchecked filesystem"},
        {&msg::NoFreezeApi, 1, "Internal error: FreezeAPI is not supported for this filesystem"},
        {&msg::ReadOutside, 1, "Internal error: attempt to read outside partition"},
        {&msg::WriteOutside, 1, "Internal error: attempt to write outside partition"},
        {&msg::UnalignedRead, 1, "Internal error: unaligned read"},
        {&msg::UnalignedWrite, 1, "Internal error: unaligned write"},
        {msg::ReadError, 3, "Read error"},
        {msg::WriteError, 4, "Write error"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.record->code, c.code) << c.text;
        EXPECT_STREQ(c.record->text, c.text);
        // Code 1 is shared by several internal errors, so a lookup by code cannot return each of
        // them. The other codes must lead back to the very same object.
        if (c.code != 1) {
            EXPECT_EQ(UserMessage(static_cast<std::uint8_t>(c.code)), c.record);
        }
    }
}

TEST(MessageRecords, OutOfMemoryRecordIsItsOwn) {
    // The two records can be told apart only by address, so a caller that compares codes or texts
    // treats them alike.
    EXPECT_NE(&msg::OutOfMemory, msg::NotEnoughMemory);
    EXPECT_EQ(msg::OutOfMemory.code, msg::NotEnoughMemory->code);
    EXPECT_STREQ(msg::OutOfMemory.text, msg::NotEnoughMemory->text);
}

TEST(ErrorClasses, CarryTheirRecords) {
    try {
        throw ErrorInSuperblock(msg::UnsupportedFsVersion);
    } catch (const Error& e) {
        EXPECT_EQ(e.record(), msg::UnsupportedFsVersion);
    }
    // A new error names no file system yet; its index starts at 0.
    EXPECT_EQ(ErrorInSuperblock(msg::InvalidPartitionSize).fsIndex, 0);
    EXPECT_EQ(InvalidFileSystem().record(), msg::InvalidFormat);
    EXPECT_EQ(ResizeRequired().record(), msg::ResizeImpossible);
}

TEST(OutOfMemoryHandler, AllocationFailureBecomesTheHandlersRecord) {
    std::new_handler before = std::get_new_handler();
    const MessageRecord* caught = nullptr;
    bool isBadAlloc = false;
    {
        // The scope installs the handler and puts the old one back when it ends, so the inner
        // braces have to close before the last check.
        OutOfMemoryScope scope;
        // What the allocator does when it finds no memory: call the handler.
        try {
            std::get_new_handler()();
        } catch (const Error& e) {
            caught = e.record();
        }
        // The handler is called a second time because one throw reaches only one catch clause. The
        // exception has to be both an Error, for its record, and a bad_alloc, which the language
        // demands of a new-handler.
        try {
            std::get_new_handler()();
        } catch (const std::bad_alloc&) {
            isBadAlloc = true;
        }
    }
    EXPECT_EQ(caught, &msg::OutOfMemory);
    EXPECT_TRUE(isBadAlloc) << "a new-handler may throw only bad_alloc";
    EXPECT_EQ(std::get_new_handler(), before) << "the previous handler is back";
}

}  // namespace errors_test
