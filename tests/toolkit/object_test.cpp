/*
 * Checks message dispatch, class records and the record of live objects. Small classes derived
 * from FXObject each carry a table of selector rows, tied to the class by FX_CLASS_RECORD.
 * dispatchMessage looks a selector up through the receiver's class and its bases, and the value it
 * returns tells which handler ran, with 0 when none did. The registry tests find records by name
 * and make instances from them; the lifetime tests ask isLive about addresses before and after
 * deletion.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "toolkit/id.h"
#include "toolkit/message_types.h"
#include "toolkit/object.h"

namespace object_test {

namespace {

// Each handler answers its own code, so a dispatch shows which one ran.
class MapBase : public FXObject {
    FX_OBJECT_CLASS(MapBase)

public:
    long onBase(FXObject*, FXSelector, void*) { return 1; }
    long onUpdate(FXObject*, FXSelector, void*) { return 6; }
};

// Its row for SEL_COMMAND 15 cuts into the range of MapBase: 15 goes to onDerived, while 10 to 14
// and 16 to 20 still reach onBase.
class MapDerived : public MapBase {
    FX_OBJECT_CLASS(MapDerived)

public:
    long onDerived(FXObject*, FXSelector, void*) { return 2; }
    long onFirst(FXObject*, FXSelector, void*) { return 3; }
    long onLater(FXObject*, FXSelector, void*) { return 4; }
};

// One row covers SEL_COMMAND for all 16-bit ids, so the SEL_COMMAND row of MapBase is hidden
// completely, but its SEL_UPDATE row is still inherited.
class MapWide : public MapBase {
    FX_OBJECT_CLASS(MapWide)

public:
    long onWide(FXObject*, FXSelector, void*) { return 5; }
};

class MapPlain : public FXObject {
    FX_OBJECT_CLASS(MapPlain)
};

// The object part is not the first base: the handler must still see its own object.
struct Payload {
    long value = 0;
};
// With Payload as first base, the FXObject pointer used for dispatch is not the address of the
// whole object. The handler call has to adjust it back, or onValue would read value from the wrong
// place.
class MapSecondBase : public Payload, public FXObject {
    FX_OBJECT_CLASS(MapSecondBase)

public:
    MapSecondBase() { value = 7; }
    // Answers 7 without data and 8 with it, so one result checks both the object and the data
    // pointer.
    long onValue(FXObject*, FXSelector, void* data) { return value + (data ? 1 : 0); }
};

const FXMapEntry MapBaseMap[] = {
    fxMapRange(SEL_COMMAND, 10, 20, &MapBase::onBase),
    fxMapRow(SEL_UPDATE, 1, &MapBase::onUpdate),
};
// The order of rows counts. The two SEL_CHANGED rows share id 5 and the later one wins, so
// swapping them would turn the expected 4 into 3.
const FXMapEntry MapDerivedMap[] = {
    fxMapRow(SEL_COMMAND, 15, &MapDerived::onDerived),
    fxMapRow(SEL_CHANGED, 5, &MapDerived::onFirst),
    fxMapRow(SEL_CHANGED, 5, &MapDerived::onLater),
};
const FXMapEntry MapWideMap[] = {
    fxMapRange(SEL_COMMAND, 0, 65535, &MapWide::onWide),
};
const FXMapEntry MapSecondBaseMap[] = {
    fxMapRow(SEL_COMMAND, 1, &MapSecondBase::onValue),
};

// Each record names its direct base, through which inherited rows are found. A class without rows
// passes a null map and a count of 0.
FX_CLASS_RECORD(MapBase, FXObject, MapBaseMap, std::size(MapBaseMap))
FX_CLASS_RECORD(MapDerived, MapBase, MapDerivedMap, std::size(MapDerivedMap))
FX_CLASS_RECORD(MapWide, MapBase, MapWideMap, std::size(MapWideMap))
FX_CLASS_RECORD(MapPlain, FXObject, nullptr, 0)
FX_CLASS_RECORD(MapSecondBase, FXObject, MapSecondBaseMap, std::size(MapSecondBaseMap))

TEST(ObjectDispatch, SelectorRangesOfClassAndBases) {
    MapBase base;
    MapDerived derived;
    MapWide wide;
    MapPlain plain;
    FXObject bare;
    struct Case {
        const char* what;
        FXObject* receiver;
        uint32_t type;
        uint32_t id;
        long expected;
    };
    const Case cases[] = {
        {"base range, low end", &base, SEL_COMMAND, 10, 1},
        {"base range, high end", &base, SEL_COMMAND, 20, 1},
        {"below the base range", &base, SEL_COMMAND, 9, 0},
        {"above the base range", &base, SEL_COMMAND, 21, 0},
        {"base keeps its own row for 15", &base, SEL_COMMAND, 15, 1},
        {"derived: inherited below the override", &derived, SEL_COMMAND, 10, 1},
        {"derived: inherited just below", &derived, SEL_COMMAND, 14, 1},
        {"derived: its own row", &derived, SEL_COMMAND, 15, 2},
        {"derived: inherited just above", &derived, SEL_COMMAND, 16, 1},
        {"derived: inherited high end", &derived, SEL_COMMAND, 20, 1},
        {"derived: outside every range", &derived, SEL_COMMAND, 21, 0},
        {"derived: other inherited type", &derived, SEL_UPDATE, 1, 6},
        {"two rows for one selector: the later wins", &derived, SEL_CHANGED, 5, 4},
        {"wide row replaces the base rows of its type", &wide, SEL_COMMAND, 15, 5},
        {"wide row covers id 0", &wide, SEL_COMMAND, 0, 5},
        {"wide row covers id 65535", &wide, SEL_COMMAND, 65535, 5},
        {"wide row leaves other types", &wide, SEL_UPDATE, 1, 6},
        {"wide row stops at its type", &wide, SEL_CHANGED, 0, 0},
        {"class without a map", &plain, SEL_COMMAND, 15, 0},
        {"bare object", &bare, SEL_COMMAND, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // fxsel joins type and id into one selector. The receiver is a plain FXObject pointer, so
        // the table must come from the object's real class.
        EXPECT_EQ(c.receiver->dispatchMessage(nullptr, fxsel(c.type, c.id), nullptr), c.expected);
    }
}

TEST(ObjectDispatch, HandlerOfASecondBaseSeesItsObject) {
    MapSecondBase object;
    int data = 0;
    EXPECT_EQ(object.dispatchMessage(nullptr, fxsel(SEL_COMMAND, 1), nullptr), 7);
    EXPECT_EQ(object.dispatchMessage(nullptr, fxsel(SEL_COMMAND, 1), &data), 8);
}

TEST(ObjectDispatch, OnDefaultGetsWhatNoRangeHolds) {
    // Catcher has no class record of its own and dispatches through that of MapBase; only the
    // virtual onDefault is new.
    struct Catcher : MapBase {
        long onDefault(FXObject* sender, FXSelector selector, void* data) override {
            seen = selector;
            // 9 comes back only if sender and data both arrive unchanged.
            return sender == this && data == this ? 9 : -1;
        }
        FXSelector seen = 0;
    } catcher;
    EXPECT_EQ(catcher.dispatchMessage(&catcher, fxsel(SEL_CLOSE, 3), &catcher), 9);
    EXPECT_EQ(catcher.seen, fxsel(SEL_CLOSE, 3));
    // Id 12 lies within 10 to 20, so onBase answers 1 and onDefault is not asked.
    EXPECT_EQ(catcher.dispatchMessage(&catcher, fxsel(SEL_COMMAND, 12), nullptr), 1);
}

TEST(ClassRegistry, NamesRecordsAndManufacture) {
    EXPECT_EQ(FXMetaClass::getMetaClassFromName("MapDerived"), &MapDerived::metaClass);
    EXPECT_EQ(FXMetaClass::getMetaClassFromName("FXObject"), &FXObject::metaClass);
    EXPECT_EQ(FXMetaClass::getMetaClassFromName("NoSuchClass"), nullptr);
    EXPECT_EQ(FXMetaClass::getMetaClassFromName(nullptr), nullptr);

    // makeInstance hands over a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<FXObject> made(FXMetaClass::getMetaClassFromName("MapDerived")->makeInstance());
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getClassName(), "MapDerived");
    EXPECT_EQ(made->dispatchMessage(nullptr, fxsel(SEL_COMMAND, 15), nullptr), 2);
    EXPECT_TRUE(made->isMemberOf(&MapBase::metaClass));
    EXPECT_TRUE(made->isMemberOf(&FXObject::metaClass));
    EXPECT_FALSE(made->isMemberOf(&MapWide::metaClass));
    // The size counts the terminating zero: ten letters and one make 11.
    EXPECT_EQ(MapDerived::metaClass.getClassNameSize(), sizeof("MapDerived"));

    // Abstract records register without a way to make them.
    const FXMetaClass* id = FXMetaClass::getMetaClassFromName("FXId");
    ASSERT_EQ(id, &FXId::metaClass);
    EXPECT_EQ(id->makeInstance(), nullptr);
    EXPECT_TRUE(id->isSubClassOf(&FXObject::metaClass));
}

TEST(ClassRegistry, NameRegisteredTwiceAnswersTheFirstRecord) {
    // The twin borrows the name of MapBase but manufactures MapPlain and has no rows, so each
    // answer shows which of the two records gave it.
    FXMetaClass twin("MapBase", sizeof("MapBase"), &MapPlain::manufacture, &FXObject::metaClass, nullptr, 0);
    EXPECT_EQ(FXMetaClass::getMetaClassFromName("MapBase"), &MapBase::metaClass);
    // The later record still works through its own table.
    EXPECT_EQ(twin.findHandler(fxsel(SEL_COMMAND, 10)), nullptr);
    std::unique_ptr<FXObject> made(twin.makeInstance());
    // The made object reports the name in its own class record, not the name of the record that
    // made it.
    EXPECT_STREQ(made->getClassName(), "MapPlain");
}

TEST(ObjectLifetime, DestroyedObjectsAreNotLive) {
    auto* object = new MapDerived;
    // The copy constructor must enter the copy as a live object in its own right; deleting the
    // original must not take the copy's entry away.
    MapDerived copy(*object);
    const FXObject* address = object;
    EXPECT_TRUE(FXObject::isLive(address));
    EXPECT_TRUE(FXObject::isLive(&copy));
    delete object;
    EXPECT_FALSE(FXObject::isLive(address));
    EXPECT_TRUE(FXObject::isLive(&copy));
    EXPECT_FALSE(FXObject::isLive(nullptr));
}

// A static made before any object may hold one and free it at exit, after
// the statics made later: the record of live objects is still there then.
// A fresh process shows it, which the threadsafe death-test style starts.
TEST(ObjectLifetime, AnObjectFreedAtExitAfterTheLaterStatics) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit destroys statics in reverse order of construction, so held goes after anything the
    // first FXObject set up. A crash at that point would spoil the expected exit code 0.
    EXPECT_EXIT(
        {
            static std::unique_ptr<FXObject> held;
            held = std::make_unique<FXObject>();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Thousands of objects, some destroyed out of order and new ones made in
// their place: the record answers for every address, live or not.
TEST(ObjectLifetime, ManyObjectsMadeAndDestroyedInAnyOrder) {
    constexpr size_t kCount = 5000;
    std::vector<std::unique_ptr<FXObject>> objects;
    for (size_t i = 0; i < kCount; ++i) objects.push_back(std::make_unique<FXObject>());
    std::vector<const FXObject*> gone;
    // 7919 and 5000 share no factor, so different i below 5000 give different slots: 0, 3 and 6
    // hit 0, 3757 and 2514. No slot is emptied twice, so get() returns a real address each time.
    for (size_t i = 0; i < kCount; i += 3) {
        gone.push_back(objects[(i * 7919) % kCount].get());
        objects[(i * 7919) % kCount].reset();
    }
    for (const auto& object : objects) {
        if (object) {
            ASSERT_TRUE(FXObject::isLive(object.get()));
        }
    }
    // Must be asked before the gaps are refilled, since the allocator may give the new objects
    // these same addresses.
    for (const FXObject* address : gone) EXPECT_FALSE(FXObject::isLive(address));
    for (auto& object : objects)
        if (!object) object = std::make_unique<FXObject>();
    for (const auto& object : objects) EXPECT_TRUE(FXObject::isLive(object.get()));
    // Taken before clear(), which destroys the pointer's owner.
    const FXObject* last = objects.back().get();
    objects.clear();
    EXPECT_FALSE(FXObject::isLive(last));
}

}  // namespace

}  // namespace object_test
