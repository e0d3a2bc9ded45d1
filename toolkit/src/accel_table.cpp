// Accelerator tables.
#include "toolkit/accel_table.h"

#include "toolkit/event.h"
#include "toolkit/message_types.h"

namespace {

// Turns key events into messages for registered targets. The message map routes a key press or
// release to its handler, both handlers look the event up through find, and the target found is
// sent the selector stored for that direction. Without an entry, a target or a selector for the
// direction, the handler answers 0 and sends nothing.
constexpr uint32_t kAccelModifiers = FX_STATE_SHIFT | FX_STATE_CONTROL | FX_STATE_ALT;

const FXMapEntry FXAccelTableMap[] = {
    fxMapRow(SEL_KEYPRESS, 0, &FXAccelTable::onKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &FXAccelTable::onKeyRelease),
};

}  // namespace

FX_CLASS_RECORD(FXAccelTable, FXObject, FXAccelTableMap, std::size(FXAccelTableMap))

void FXAccelTable::addAccel(FXHotKey key, FXObject* target, FXSelector press, FXSelector release) {
    entries_[key] = Entry{target, press, release};
}

void FXAccelTable::removeAccel(FXHotKey key) {
    if (key) entries_.erase(key);
}

bool FXAccelTable::hasAccel(FXHotKey key) const { return entries_.count(key) != 0; }

FXObject* FXAccelTable::targetOfAccel(FXHotKey key) const {
    auto entry = entries_.find(key);
    return entry == entries_.end() ? nullptr : entry->second.target;
}

void FXAccelTable::save(FXStream& store) const { FXObject::save(store); }

void FXAccelTable::load(FXStream& store) { FXObject::load(store); }

// The key holds the modifier bits in its upper half and the low 16 bits of the event code below:
// code 0x10041 gives 0x0041. Keys given to addAccel must be packed the same way. State bits
// outside kAccelModifiers are dropped, so they never prevent a match.
const FXAccelTable::Entry* FXAccelTable::find(const void* data) const {
    const auto* event = static_cast<const FXEvent*>(data);
    if (!event) return nullptr;
    const FXHotKey key = ((event->state & kAccelModifiers) << 16) | (event->code & 0xFFFF);
    auto entry = entries_.find(key);
    return entry == entries_.end() ? nullptr : &entry->second;
}

long FXAccelTable::onKeyPress(FXObject* sender, FXSelector, void* data) {
    const Entry* entry = find(data);
    if (!entry || !entry->target || !entry->press) return 0;
    entry->target->dispatchMessage(sender, entry->press, data);
    // The answer is 1 whatever the target itself returned.
    return 1;
}

long FXAccelTable::onKeyRelease(FXObject* sender, FXSelector, void* data) {
    const Entry* entry = find(data);
    if (!entry || !entry->target || !entry->release) return 0;
    entry->target->dispatchMessage(sender, entry->release, data);
    return 1;
}
