/*
 * Adapts the application's own operations to the library's registry of user operations:
 * descriptions are converted for the library, and lookups go to its registry, by id or by the
 * application's key.
 */
#include "disktools/user_da_operation.h"

// The base registers the operation.
FXQUserDAOperation::FXQUserDAOperation() = default;

FXQUserDAOperation::~FXQUserDAOperation() = default;

void FXQUserDAOperation::GetDescription(Processor::String& out) {
    FXWString text;
    describe(text);
    out.setTo(text);
}

// A null operation is not registered and gives 0.
int32_t FXQUserDAOperation::registerOperation(DaProcessor::UserOperation* op) {
    return op ? DaProcessor::UserOperation::Register(op) : 0;
}

FXQUserDAOperation::Registry::iterator FXQUserDAOperation::findById(int32_t id) {
    return DaProcessor::UserOperation::Find(id);
}

FXQUserDAOperation::Registry::iterator FXQUserDAOperation::end() { return DaProcessor::UserOperation::End(); }

// Returns the first registered match, or null; the registry keeps the operation.
FXQUserDAOperation* FXQUserDAOperation::findByKey(uint32_t key) {
    // Only the application's own: the library's operations belong to
    // whoever made them.
    for (DaProcessor::UserOperation* op : DaProcessor::UserOperation::Registered())
        if (auto* own = dynamic_cast<FXQUserDAOperation*>(op))
            if (own->key() == key) return own;
    return nullptr;
}
