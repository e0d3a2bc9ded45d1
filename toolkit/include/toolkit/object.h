#pragma once
// The object model: every toolkit object derives from FXObject, and objects
// talk by messages. A message is a selector and a data pointer; the
// receiver's class record looks the selector up in a table of disjoint
// selector ranges built once from its own message map and its bases'.
//
// A class takes part with FX_OBJECT_CLASS(Name) first in its body and
// FX_CLASS_RECORD(Name, Base, map, count) (or FX_ABSTRACT_CLASS_RECORD for a
// class that cannot be made by name) in its source file. Its map is a
// static const array of fxMapRow / fxMapRange rows, named after the class
// and defined before the record; it is read on the first message.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

#include "toolkit/types.h"

class FXObject;
class FXStream;

// Non-zero means "handled".
using FXHandler = long (FXObject::*)(FXObject* sender, FXSelector selector, void* data);

// One row of a class's message map: selectors first..last (inclusive).
struct FXMapEntry {
    FXSelector first;
    FXSelector last;
    FXHandler handler;
};

// A row for one type and id, and one for a range of ids of one type. The
// handler is a member of the class whose map holds the row.
template <class C>
FXMapEntry fxMapRow(uint32_t type, uint32_t id, long (C::*handler)(FXObject*, FXSelector, void*)) {
    return {fxsel(type, id), fxsel(type, id), static_cast<FXHandler>(handler)};
}
template <class C>
FXMapEntry fxMapRange(uint32_t type, uint32_t low, uint32_t high,
                                long (C::*handler)(FXObject*, FXSelector, void*)) {
    return {fxsel(type, low), fxsel(type, high), static_cast<FXHandler>(handler)};
}

// One static record per class, entered into the registry by name when it is
// constructed. The first record of a name stays registered.
class FXMetaClass {
public:
    using Manufacture = FXObject* (*)();

    FXMetaClass(const char* name, size_t nameSize, Manufacture manufacture, const FXMetaClass* base,
                const FXMapEntry* map, size_t count);
    FXMetaClass(const FXMetaClass&) = delete;
    FXMetaClass& operator=(const FXMetaClass&) = delete;

    // None for an unknown or absent name.
    static const FXMetaClass* getMetaClassFromName(const char* name);
    // A new object of the class; none when the class cannot be made by name.
    FXObject* makeInstance() const;
    // This class or one of its bases.
    bool isSubClassOf(const FXMetaClass* other) const;
    // Builds the range table (once; later calls do nothing).
    void buildMap() const;
    // The handler of the range holding the selector, or none.
    FXHandler findHandler(FXSelector selector) const;

    const char* getClassName() const { return name_; }
    size_t getClassNameSize() const { return name_size_; }
    const FXMetaClass* getBaseClass() const { return base_; }
    bool isBuilt() const { return built_.load(std::memory_order_acquire); }

private:
    struct Range {
        FXSelector first;
        FXHandler handler;
    };

    const char* name_;
    size_t name_size_;
    Manufacture manufacture_;
    const FXMetaClass* base_;
    const FXMapEntry* map_;
    size_t count_;
    // Keyed by each range's last selector.
    mutable std::map<FXSelector, Range> ranges_;
    mutable std::once_flag build_once_;
    mutable std::atomic<bool> built_{false};
};

// Declarations every class with a record needs. Put it first in the class
// body; what follows it is private until the next access label.
#define FX_OBJECT_CLASS(Name)                          \
public:                                                \
    static FXMetaClass metaClass;                      \
    static FXObject* manufacture();                    \
    const FXMetaClass* getMetaClass() const override;  \
                                                       \
private:

#define FX_CLASS_RECORD(Name, Base, map, count)                                                           \
    FXMetaClass Name::metaClass(#Name, sizeof(#Name), &Name::manufacture, &Base::metaClass, map, count); \
    FXObject* Name::manufacture() { return new Name; }                                                    \
    const FXMetaClass* Name::getMetaClass() const { return &metaClass; }

#define FX_ABSTRACT_CLASS_RECORD(Name, Base, map, count)                                     \
    FXMetaClass Name::metaClass(#Name, sizeof(#Name), nullptr, &Base::metaClass, map, count); \
    const FXMetaClass* Name::getMetaClass() const { return &metaClass; }

class FXObject {
public:
    static FXMetaClass metaClass;
    static FXObject* manufacture();

    FXObject();
    FXObject(const FXObject& other);
    FXObject& operator=(const FXObject&) = default;

    virtual const FXMetaClass* getMetaClass() const;
    // Called when no range of the class holds the selector.
    virtual long onDefault(FXObject* sender, FXSelector selector, void* data);
    virtual void save(FXStream& store) const;
    virtual void load(FXStream& store);
    virtual ~FXObject();

    // The one entry through which every message is delivered.
    long dispatchMessage(FXObject* sender, FXSelector selector, void* data);
    const char* getClassName() const;
    bool isMemberOf(const FXMetaClass* metaclass) const;

    // Whether an object lives at that address: constructed and not yet
    // destroyed. Reads nothing of the object itself, so a stale pointer can
    // be checked without touching freed memory.
    static bool isLive(const FXObject* object);
};
