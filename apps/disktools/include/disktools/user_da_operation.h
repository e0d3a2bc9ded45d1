#pragma once
// The disk-tool application's own user operations. They live in the disk
// library's one registry of user operations (smallest free id from 1), so
// the run and size hooks find them and the library's own operations alike;
// the release hook deletes only these, by the key their queue command
// answered. Not locked: registration happens on the GUI thread before a
// commit, lookups on the committing worker while the GUI thread waits.
#include <cstdint>

#include "diskaccess/user_operations.h"
#include "toolkit/wstring.h"

class FXQUserDAOperation : public DaProcessor::UserOperation {
public:
    using Registry = DaProcessor::UserOperation::Registry;

    // Registered under the smallest free id; the key is 0.
    FXQUserDAOperation();
    // Leaves the registry.
    ~FXQUserDAOperation() override;

    virtual uint64_t amountOfWork() { return 0; }
    virtual void describe(FXWString&) {}
    // Non-zero in the low byte for success.
    virtual uint32_t execute() { return 1; }

    // The library's view of the same operation.
    std::uint64_t GetAmountOfWork() override { return amountOfWork(); }
    void GetDescription(Processor::String& out) override;
    bool Execute() override { return (execute() & 0xFFu) != 0; }

    // What the queue command answered for it (the log entry's key).
    uint32_t key() const { return static_cast<uint32_t>(queued); }
    void setKey(uint32_t key) { queued = key; }

    // Registers under the smallest id from 1 that no operation has; the id.
    static int32_t registerOperation(DaProcessor::UserOperation* op);
    // The first registered operation with the id, else end().
    static Registry::iterator findById(int32_t id);
    static Registry::iterator end();
    // The first of these operations whose key is the given one, or none.
    static FXQUserDAOperation* findByKey(uint32_t key);
};
