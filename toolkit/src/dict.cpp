/*
 * Maps text keys, whatever their case, to data pointers in an open-addressing hash table. insert,
 * replace, remove and find fold the key to upper case, hash it and share lookUp, which finds the
 * entry or a slot for a new one. A slot's hash field also tells its state: a negative value marks
 * it never used or removed. resize rebuilds the table when it gets crowded or sparse, so positions
 * from first or next do not outlast a change. Saving keeps keys and marks but not the data.
 */
#include "toolkit/dict.h"

#include <unicode/locid.h>

#include <vector>

#include "toolkit/diagnostics.h"
#include "toolkit/numbers.h"
#include "toolkit/stream.h"

FX_CLASS_RECORD(FXDict, FXObject, nullptr, 0)

namespace {

// Must be a power of two: resize only doubles or halves it, and the probing depends on it.
constexpr int32_t kInitialSize = 4;
// Loading refuses tables beyond this, and keys beyond its unit count.
constexpr uint32_t kLoadLimit = 1u << 24;

uint32_t first_probe(uint32_t hash, uint32_t size) { return hash * 13u % size; }
// An odd step shares no factor with a power-of-two size, so probing reaches each slot once before
// it repeats. With hash 10 and size 8 the start is 130 % 8 = 2 and the step (170 % 7) | 1 = 3,
// giving 2, 5, 0, 3, 6, 1, 4, 7.
uint32_t probe_step(uint32_t hash, uint32_t size) { return size > 1 ? (hash * 17u % (size - 1)) | 1u : 1u; }

bool is_power_of_two(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

}  // namespace

// Root locale: the keys of a settings file must not change with the user's
// language (a Turkish "i" would otherwise fail to find "I").
FXWString fxdictkey(const FXWString& key) {
    FXWString upper(key);
    upper.toUpper(icu::Locale::getRoot());
    return upper;
}

FXDict::FXDict() : table_(new Entry[kInitialSize]), size_(kInitialSize) {}

// A subclass that overrides deleteData has to call clear in its own destructor: by the time this
// one runs, calls reach only FXDict's version.
FXDict::~FXDict() { clear(); }

// By default the caller's pointer is stored as it is and the table does not own it, so deleteData
// has nothing to free.
void* FXDict::createData(const void* data) { return const_cast<void*>(data); }

void FXDict::deleteData(void*) {}

// Returns the position of the key, or -1. On a miss, free_slot gets the first removed slot passed
// on the way, else the never-used slot that ended the search, else -1. The key must already be
// folded and the hash made from that folded form.
int32_t FXDict::lookUp(const FXWString& upper, uint32_t hash, int32_t* free_slot) const {
    if (free_slot) *free_slot = -1;
    if (size_ == 0) return -1;
    const uint32_t size = static_cast<uint32_t>(size_);
    uint32_t pos = first_probe(hash, size);
    const uint32_t step = probe_step(hash, size);
    int32_t removed = -1;
    for (uint32_t n = 0; n < size; ++n, pos = (pos + step) % size) {
        const Entry& entry = table_[pos];
        if (entry.hash == kNeverUsed) {
            if (free_slot) *free_slot = removed >= 0 ? removed : static_cast<int32_t>(pos);
            return -1;
        }
        // A removed slot does not end the search, because the key may have been stored beyond it
        // while it was in use.
        if (entry.hash == kRemoved) {
            if (removed < 0) removed = static_cast<int32_t>(pos);
            continue;
        }
        if (static_cast<uint32_t>(entry.hash) == hash && entry.key == upper) return static_cast<int32_t>(pos);
    }
    if (free_slot) *free_slot = removed;
    return -1;
}

void* FXDict::add(const FXWString& upper, uint32_t hash, int32_t slot, const void* data, bool mark) {
    if (slot < 0) {
        // Only a table loaded from a damaged stream can be full.
        resize(size_ * 2);
        // The rebuilt table has new positions, so the slot has to be looked up again.
        lookUp(upper, hash, &slot);
    }
    Entry& entry = table_[slot];
    entry.key = upper;
    entry.hash = static_cast<int32_t>(hash);
    entry.mark = mark;
    entry.data = createData(data);
    // Kept aside because resize below may replace the table and leave entry dangling.
    void* stored = entry.data;
    ++count_;
    // Grows at 80 percent full: with 4 slots the fourth entry gives 400 >= 320 and the table goes
    // to 8. The 64-bit products cannot overflow.
    if (static_cast<int64_t>(count_) * 100 >= static_cast<int64_t>(size_) * 80) resize(count_);
    return stored;
}

void* FXDict::insert(const FXWString& key, const void* data, bool mark) {
    if (key.isEmpty()) fxfatal("FXDict::insert: NULL key argument.\n");
    if (size_ == 0) resize(kInitialSize);
    FXWString upper = fxdictkey(key);
    const uint32_t hash = fxhashtext(upper.getTerminatedBuffer());
    int32_t slot;
    int32_t found = lookUp(upper, hash, &slot);
    // An existing key keeps its old data and mark; replace is the method that changes them.
    if (found >= 0) return table_[found].data;
    return add(upper, hash, slot, data, mark);
}

void* FXDict::replace(const FXWString& key, const void* data, bool mark) {
    if (key.isEmpty()) fxfatal("FXDict::replace: NULL key argument.\n");
    if (size_ == 0) resize(kInitialSize);
    FXWString upper = fxdictkey(key);
    const uint32_t hash = fxhashtext(upper.getTerminatedBuffer());
    int32_t slot;
    int32_t found = lookUp(upper, hash, &slot);
    if (found < 0) return add(upper, hash, slot, data, mark);
    Entry& entry = table_[found];
    // An unmarked replacement does not displace a marked entry; the entry's current data is
    // returned instead.
    if (entry.mark <= static_cast<uint8_t>(mark)) {
        // The new data first: it may be made from the old.
        void* old = entry.data;
        entry.data = createData(data);
        entry.mark = mark;
        deleteData(old);
    }
    return entry.data;
}

void* FXDict::remove(const FXWString& key) {
    if (key.isEmpty()) fxfatal("FXDict::remove: NULL key argument.\n");
    FXWString upper = fxdictkey(key);
    int32_t found = lookUp(upper, fxhashtext(upper.getTerminatedBuffer()), nullptr);
    if (found < 0) return nullptr;
    Entry& entry = table_[found];
    void* data = entry.data;
    entry.key.remove();
    // Marked removed rather than never used, or searches for keys stored past this slot would stop
    // here and miss them.
    entry.hash = kRemoved;
    entry.mark = 0;
    entry.data = nullptr;
    --count_;
    deleteData(data);
    // Shrinks at 10 percent or less: 3 entries in 32 slots give 300 <= 320, and the table drops to
    // 16.
    if (static_cast<int64_t>(count_) * 100 <= static_cast<int64_t>(size_) * 10) resize(count_);
    return nullptr;
}

void* FXDict::find(const FXWString& key) const {
    if (key.isEmpty()) fxfatal("FXDict::find: NULL key argument.\n");
    if (count_ == 0) return nullptr;
    FXWString upper = fxdictkey(key);
    int32_t found = lookUp(upper, fxhashtext(upper.getTerminatedBuffer()), nullptr);
    return found < 0 ? nullptr : table_[found].data;
}

// Picks a size for m entries by halving and doubling from the present one, at least 4 being
// assumed. For m = 7 and 8 slots, 8 / 2 < 7 gives 16. An emptied table asked for 4 ends up with 8.
void FXDict::resize(int32_t m) {
    if (m < kInitialSize) m = kInitialSize;
    int64_t k = size_ > 0 ? size_ : kInitialSize;
    while (k / 4 > m) k /= 2;
    while (k / 2 < m) k *= 2;
    // With the size unchanged nothing is rebuilt, and removed markers stay in place.
    if (k == size_) return;
    std::unique_ptr<Entry[]> old = std::move(table_);
    const int32_t old_size = size_;
    table_.reset(new Entry[k]);
    size_ = static_cast<int32_t>(k);
    const uint32_t size = static_cast<uint32_t>(k);
    for (int32_t i = 0; i < old_size; ++i) {
        Entry& entry = old[i];
        // Only used slots move over, so a rebuild also clears out the removed markers.
        if (entry.hash < 0) continue;
        const uint32_t hash = static_cast<uint32_t>(entry.hash);
        uint32_t pos = first_probe(hash, size);
        const uint32_t step = probe_step(hash, size);
        while (table_[pos].hash != kNeverUsed) pos = (pos + step) % size;
        table_[pos] = std::move(entry);
    }
}

int32_t FXDict::first() const {
    int32_t pos = 0;
    while (pos < size_ && table_[pos].hash < 0) ++pos;
    // Equals size_ when the table is empty, just as next does at the end; last and prev signal the
    // same with -1.
    return pos;
}

int32_t FXDict::last() const {
    int32_t pos = size_ - 1;
    while (pos >= 0 && table_[pos].hash < 0) --pos;
    return pos;
}

int32_t FXDict::next(int32_t pos) const {
    if (pos < -1) pos = -1;
    while (++pos < size_ && table_[pos].hash < 0) {}
    return pos < size_ ? pos : size_;
}

int32_t FXDict::prev(int32_t pos) const {
    if (pos > size_) pos = size_;
    while (--pos >= 0 && table_[pos].hash < 0) {}
    return pos;
}

void FXDict::clear() {
    for (int32_t i = 0; i < size_; ++i) {
        if (table_[i].hash < 0) continue;
        void* data = table_[i].data;
        table_[i].data = nullptr;
        deleteData(data);
    }
    table_.reset();
    // With no slots left, insert and replace build a new table before they probe.
    size_ = 0;
    count_ = 0;
}

void FXDict::save(FXStream& store) const {
    FXObject::save(store);
    store.save(size_);
    store.save(count_);
    for (int32_t i = 0; i < size_; ++i) {
        const Entry& entry = table_[i];
        // Free and removed slots are written too, as a bare hash, so that each entry returns to
        // its own position and load need not rehash.
        store.save(entry.hash);
        if (entry.hash < 0) continue;
        store.save(static_cast<int32_t>(entry.key.length()));
        store.save(entry.mark);
        store.save16(entry.key.getBuffer(), static_cast<size_t>(entry.key.length()) * 2);
    }
}

void FXDict::load(FXStream& store) {
    FXObject::load(store);
    int32_t size = 0, count = 0;
    store.load(size).load(count);
    const uint32_t usize = static_cast<uint32_t>(size);
    // A size of zero passes only with a count of zero. A negative size becomes a huge unsigned
    // value and fails the limit.
    if (store.status() != STREAM_OK || (size != 0 && (!is_power_of_two(usize) || usize > kLoadLimit)) ||
        count < 0 || count > size) {
        store.setError(STREAM_BAD_DATA);
        return;
    }
    // Entries are kept as they come and the table is made once all are
    // there: a damaged size costs no more memory than the data holds.
    std::vector<Entry> entries;
    int32_t used = 0;
    for (int32_t i = 0; i < size; ++i) {
        Entry& entry = entries.emplace_back();
        store.load(entry.hash);
        if (store.status() != STREAM_OK) return;
        if (entry.hash == kNeverUsed || entry.hash == kRemoved) continue;
        int32_t length = 0;
        store.load(length).load(entry.mark);
        if (store.status() != STREAM_OK) return;
        // Rules out any negative hash other than the two markers handled above.
        if (entry.hash < 0 || entry.hash > 0x0FFFFFFF || length <= 0 || static_cast<uint32_t>(length) > kLoadLimit ||
            entry.mark > 1) {
            store.setError(STREAM_BAD_DATA);
            return;
        }
        char16_t* units = entry.key.getBuffer(length);
        if (!units) {
            store.setError(STREAM_NO_MEMORY);
            return;
        }
        store.load16(units, static_cast<size_t>(length) * 2);
        entry.key.releaseBuffer(length);
        if (store.status() != STREAM_OK) return;
        ++used;
    }
    if (used != count) {
        store.setError(STREAM_BAD_DATA);
        return;
    }
    std::unique_ptr<Entry[]> loaded(size > 0 ? new Entry[size] : nullptr);
    for (int32_t i = 0; i < size; ++i) loaded[i] = std::move(entries[static_cast<size_t>(i)]);
    // The old contents go only now that the whole stream has passed; the earlier returns leave the
    // table untouched.
    clear();
    table_ = std::move(loaded);
    size_ = size;
    count_ = used;
}
