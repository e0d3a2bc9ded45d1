#include "toolkit/object.h"

#include <cstring>
#include <cstdint>
#include <vector>

namespace {

struct ClassNameLess {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// The registry and the live-object record are made on first use, so class
// records of any library, constructed in any order, register safely.
struct ClassRegistry {
    std::mutex lock;
    std::map<const char*, const FXMetaClass*, ClassNameLess> classes;
};

ClassRegistry& class_registry() {
    static ClassRegistry registry;
    return registry;
}

// Addresses of the live objects in one open-addressing table (linear
// probing, no tombstones): every object is entered and removed, so a
// table that allocates nothing per entry keeps construction cheap.
class LiveObjects {
public:
    void insert(const FXObject* object) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        size_t i = home(object);
        while (slots_[i] && slots_[i] != object) i = (i + 1) & mask_;
        if (!slots_[i]) {
            slots_[i] = object;
            ++count_;
        }
    }
    void erase(const FXObject* object) {
        if (slots_.empty()) return;
        size_t i = home(object);
        while (slots_[i] != object) {
            if (!slots_[i]) return;
            i = (i + 1) & mask_;
        }
        // Shift later entries of the run back so no probe stops early.
        size_t hole = i;
        for (size_t j = (hole + 1) & mask_; slots_[j]; j = (j + 1) & mask_) {
            const size_t want = home(slots_[j]);
            // Movable when its home does not lie cyclically in (hole, j].
            const bool stays = hole <= j ? (want > hole && want <= j) : (want > hole || want <= j);
            if (!stays) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole] = nullptr;
        --count_;
    }
    bool contains(const FXObject* object) const {
        if (slots_.empty()) return false;
        for (size_t i = home(object); slots_[i]; i = (i + 1) & mask_)
            if (slots_[i] == object) return true;
        return false;
    }

    std::mutex lock;

private:
    size_t home(const FXObject* object) const {
        const uint64_t bits = reinterpret_cast<uintptr_t>(object) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(bits >> 32) & mask_;
    }
    void grow() {
        std::vector<const FXObject*> old(slots_.empty() ? 1024 : slots_.size() * 2, nullptr);
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        count_ = 0;
        for (const FXObject* object : old)
            if (object) insert(object);
    }

    std::vector<const FXObject*> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

// Never destroyed: an object may go at exit after every static, held by a
// static made before the table was.
LiveObjects& live_objects() {
    static LiveObjects* live = new LiveObjects;
    return *live;
}

void add_live(const FXObject* object) {
    LiveObjects& live = live_objects();
    std::lock_guard<std::mutex> hold(live.lock);
    live.insert(object);
}

}  // namespace

FXMetaClass::FXMetaClass(const char* name, size_t nameSize, Manufacture manufacture, const FXMetaClass* base,
                         const FXMapEntry* map, size_t count)
    : name_(name), name_size_(nameSize), manufacture_(manufacture), base_(base), map_(map), count_(map ? count : 0) {
    ClassRegistry& registry = class_registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.classes.emplace(name_, this);  // a later record of the same name is not entered
}

const FXMetaClass* FXMetaClass::getMetaClassFromName(const char* name) {
    if (!name) return nullptr;
    ClassRegistry& registry = class_registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    auto found = registry.classes.find(name);
    return found == registry.classes.end() ? nullptr : found->second;
}

FXObject* FXMetaClass::makeInstance() const { return manufacture_ ? manufacture_() : nullptr; }

bool FXMetaClass::isSubClassOf(const FXMetaClass* other) const {
    for (const FXMetaClass* meta = this; meta; meta = meta->base_)
        if (meta == other) return true;
    return false;
}

void FXMetaClass::buildMap() const {
    std::call_once(build_once_, [this] {
        if (base_) {
            base_->buildMap();
            ranges_ = base_->ranges_;
        }
        // Own rows override inherited ranges, later rows earlier ones: every
        // range the new row overlaps is trimmed, split or removed.
        for (size_t i = 0; i < count_; ++i) {
            const FXSelector first = map_[i].first;
            const FXSelector last = map_[i].last;
            if (first > last) continue;
            auto it = ranges_.lower_bound(first);
            while (it != ranges_.end() && it->second.first <= last) {
                Range& range = it->second;
                if (range.first < first) ranges_.emplace(first - 1, Range{range.first, range.handler});
                if (it->first > last) {
                    range.first = last + 1;
                    break;
                }
                it = ranges_.erase(it);
            }
            ranges_.emplace(last, Range{first, map_[i].handler});
        }
        built_.store(true, std::memory_order_release);
    });
}

FXHandler FXMetaClass::findHandler(FXSelector selector) const {
    buildMap();
    auto it = ranges_.lower_bound(selector);
    if (it != ranges_.end() && it->second.first <= selector) return it->second.handler;
    return nullptr;
}

FXMetaClass FXObject::metaClass("FXObject", sizeof("FXObject"), &FXObject::manufacture, nullptr, nullptr, 0);

FXObject* FXObject::manufacture() { return new FXObject; }

FXObject::FXObject() { add_live(this); }

FXObject::FXObject(const FXObject&) { add_live(this); }

FXObject::~FXObject() {
    LiveObjects& live = live_objects();
    std::lock_guard<std::mutex> hold(live.lock);
    live.erase(this);
}

const FXMetaClass* FXObject::getMetaClass() const { return &metaClass; }

long FXObject::onDefault(FXObject*, FXSelector, void*) { return 0; }

void FXObject::save(FXStream&) const {}

void FXObject::load(FXStream&) {}

long FXObject::dispatchMessage(FXObject* sender, FXSelector selector, void* data) {
    if (FXHandler handler = getMetaClass()->findHandler(selector)) return (this->*handler)(sender, selector, data);
    return onDefault(sender, selector, data);
}

const char* FXObject::getClassName() const { return getMetaClass()->getClassName(); }

bool FXObject::isMemberOf(const FXMetaClass* metaclass) const { return getMetaClass()->isSubClassOf(metaclass); }

bool FXObject::isLive(const FXObject* object) {
    if (!object) return false;
    LiveObjects& live = live_objects();
    std::lock_guard<std::mutex> hold(live.lock);
    return live.contains(object);
}
