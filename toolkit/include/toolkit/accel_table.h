#pragma once
// Keyboard accelerators: a key code (modifier bits in the high 16 bits,
// the key symbol in the low 16) mapped to a target and the selectors sent
// when the key goes down and up. Composites offer the keys nobody else
// took to their table; hot keys of labels and buttons live here too.
#include <cstdint>
#include <map>

#include "toolkit/object.h"

class FXAccelTable : public FXObject {
    FX_OBJECT_CLASS(FXAccelTable)

public:
    FXAccelTable() = default;
    ~FXAccelTable() override = default;
    FXAccelTable(const FXAccelTable&) = delete;
    FXAccelTable& operator=(const FXAccelTable&) = delete;

    // Inserts the key or replaces its entry; a selector of 0 sends nothing.
    void addAccel(FXHotKey key, FXObject* target = nullptr, FXSelector press = 0, FXSelector release = 0);
    // A key of 0 does nothing.
    void removeAccel(FXHotKey key);
    bool hasAccel(FXHotKey key) const;
    FXObject* targetOfAccel(FXHotKey key) const;

    // Only the object part: the entries are not kept.
    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    long onKeyPress(FXObject* sender, FXSelector selector, void* data);
    long onKeyRelease(FXObject* sender, FXSelector selector, void* data);

private:
    struct Entry {
        FXObject* target = nullptr;
        FXSelector press = 0;
        FXSelector release = 0;
    };
    // The event's key with its shift, control and alt bits; caps lock and
    // the rest do not count.
    const Entry* find(const void* event) const;

    std::map<FXHotKey, Entry> entries_;
};
