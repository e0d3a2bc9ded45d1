/*
 * Writes and reads plain values, strings and whole graphs of objects as a run of bytes, held in a
 * file or in memory. Values pass through saveSized or loadSized, which call the subclass's
 * saveItems or loadItems and advance position_. The first error stays in status_, and after it the
 * file and memory streams transfer nothing more until the next open. Objects are numbered as they
 * are met, so saving and loading must register them in the same order. A load also remembers what
 * it made, so that objects without an owner can be freed if it fails.
 */
#include "toolkit/stream.h"

#include <algorithm>
#include <cstring>

#include "toolkit/diagnostics.h"
#include "toolkit/wide_path.h"

namespace {

// A class name record: the tag is the name's size with its NUL.
constexpr uint32_t kMaxClassNameSize = 256;
// This bit separates the two kinds of tag. Zero means a null object, 1 to 256 is the size of a
// class name, and with the top bit set the rest is the number of an object already met.
constexpr uint32_t kReferenceBit = 0x80000000;
// Strings load in pieces, so a count larger than the data left costs no
// more memory than the data that really comes.
constexpr uint32_t kStringChunk = 4096;

// Reverses the bytes inside each item and keeps the items in order; 01 02 03 04 becomes 04 03 02
// 01 for item size 4. Leftover bytes shorter than an item stay as they are.
void reverse_items(void* buffer, size_t bytes, size_t item) {
    auto* p = static_cast<uint8_t*>(buffer);
    for (size_t at = 0; at + item <= bytes; at += item) std::reverse(p + at, p + at + item);
}

}  // namespace

FXStream::FXStream(const FXObject* container) : container_(container) {}

FXStream::~FXStream() {
    if (direction_ == STREAM_LOAD && status_ != STREAM_OK) freeUnclaimed();
}

// The base class stores nothing, yet saveSized still counts the bytes, so position_ of a plain
// FXStream shows how much a save would take.
void FXStream::saveItems(const void*, size_t) {}

void FXStream::loadItems(void*, size_t) {}

bool FXStream::position(uint64_t offset) {
    if (direction_ == STREAM_CLOSED) fxfatal("FXStream::position: stream is not open.\n");
    if (status_ != STREAM_OK) return false;
    position_ = offset;
    return true;
}

bool FXStream::open(int direction) {
    if (direction_ != STREAM_CLOSED) fxfatal("FXStream::open: stream is already open.\n");
    clearTables();
    direction_ = direction;
    position_ = 0;
    status_ = STREAM_OK;
    // The container takes number 0 in both directions. References to it in the data then lead to
    // the container given at load, so both sides must have one or neither.
    if (container_) registerObject(const_cast<FXObject*>(container_));
    return true;
}

bool FXStream::close() {
    if (direction_ == STREAM_CLOSED) fxfatal("FXStream::close: stream is not open.\n");
    // This has to come before clearTables, which would drop the list of objects to free. The
    // status is left in place, so the result tells whether the whole session succeeded.
    if (direction_ == STREAM_LOAD && status_ != STREAM_OK) freeUnclaimed();
    clearTables();
    direction_ = STREAM_CLOSED;
    return status_ == STREAM_OK;
}

void FXStream::setError(int code) {
    // Later errors are mostly results of the first, so the first one is kept.
    if (status_ == STREAM_OK) status_ = code;
}

void FXStream::saveSized(const void* buffer, size_t bytes, size_t) {
    // The position moves after the transfer, because the memory stream uses position_ as the place
    // to copy to.
    saveItems(buffer, bytes);
    position_ += bytes;
}

void FXStream::loadSized(void* buffer, size_t bytes, size_t item) {
    loadItems(buffer, bytes);
    position_ += bytes;
    // Bytes are swapped on loading only; data is saved in the machine's own order.
    if (swap_bytes_ && item > 1) reverse_items(buffer, bytes, item);
}

void FXStream::save8(const void* buffer, size_t bytes) { saveSized(buffer, bytes, 1); }
void FXStream::save16(const void* buffer, size_t bytes) { saveSized(buffer, bytes, 2); }
void FXStream::save32(const void* buffer, size_t bytes) { saveSized(buffer, bytes, 4); }
void FXStream::save64(const void* buffer, size_t bytes) { saveSized(buffer, bytes, 8); }
void FXStream::load8(void* buffer, size_t bytes) { loadSized(buffer, bytes, 1); }
void FXStream::load16(void* buffer, size_t bytes) { loadSized(buffer, bytes, 2); }
void FXStream::load32(void* buffer, size_t bytes) { loadSized(buffer, bytes, 4); }
void FXStream::load64(void* buffer, size_t bytes) { loadSized(buffer, bytes, 8); }

void FXStream::registerObject(FXObject* object) {
    // The number is the table's size before the object goes in: 0, 1, 2 and so on.
    uint32_t number = static_cast<uint32_t>(direction_ == STREAM_SAVE ? saved_.size() : loaded_.size());
    if (direction_ == STREAM_SAVE)
        saved_.emplace(object, number);
    else
        loaded_.push_back(object);
}

void FXStream::saveObject(const FXObject* object) {
    if (direction_ != STREAM_SAVE) fxfatal("FXStream::saveObject: wrong stream direction.\n");
    if (status_ != STREAM_OK) return;
    if (!object) {
        save(uint32_t{0});
        return;
    }
    auto found = saved_.find(object);
    if (found != saved_.end()) {
        save(found->second | kReferenceBit);
        return;
    }
    // The object is registered before its own content is saved. A link that leads back to it is
    // then written as a reference, where otherwise a cycle would recurse without end.
    registerObject(const_cast<FXObject*>(object));
    const char* name = object->getClassName();
    size_t size = std::strlen(name) + 1;
    if (size > kMaxClassNameSize) {
        setError(STREAM_BAD_DATA);
        return;
    }
    save(static_cast<uint32_t>(size));
    // loadObject reads this word and ignores it, but it is part of the format and must stay.
    save(uint32_t{0});
    save8(name, size);
    object->save(*this);
}

void FXStream::loadObject(FXObject*& object, const FXMetaClass* expected) {
    if (direction_ != STREAM_LOAD) fxfatal("FXStream::loadObject: wrong stream direction.\n");
    object = nullptr;
    if (status_ != STREAM_OK) return;
    uint32_t tag = 0;
    load(tag);
    if (status_ != STREAM_OK || tag == 0) return;
    if (tag & kReferenceBit) {
        // The number must belong to an object already registered: with 3 objects loaded,
        // 0x80000002 is the last valid reference and 0x80000003 is bad data.
        uint32_t number = tag & ~kReferenceBit;
        if (number >= loaded_.size()) {
            setError(STREAM_BAD_DATA);
            return;
        }
        object = loaded_[number];
        return;
    }
    // The limit equals the size of the name buffer below, so it has to be checked before the name
    // is read into it.
    if (tag > kMaxClassNameSize) {
        setError(STREAM_BAD_DATA);
        return;
    }
    uint32_t ignored = 0;
    load(ignored);
    char name[kMaxClassNameSize];
    load8(name, tag);
    if (status_ != STREAM_OK) return;
    // The lookup treats name as a C string, so the last byte read must be the NUL.
    if (name[tag - 1] != '\0') {
        setError(STREAM_BAD_DATA);
        return;
    }
    const FXMetaClass* metaclass = FXMetaClass::getMetaClassFromName(name);
    if (!metaclass) {
        setError(STREAM_UNKNOWN_CLASS);
        return;
    }
    if (expected && !metaclass->isSubClassOf(expected)) {
        setError(STREAM_BAD_DATA);
        return;
    }
    object = metaclass->makeInstance();
    if (!object) {
        setError(STREAM_NO_MEMORY);
        return;
    }
    // Registered before its content loads, as in saveObject, so that the numbers agree and a link
    // back to this object can be resolved.
    registerObject(object);
    made_.insert(object);
    made_order_.push_back(object);
    // Objects load nested in one another. The link checks wait until the outermost one is done,
    // when the links between them are filled in, and they run after a failed load too, which
    // freeUnclaimed relies on.
    ++load_depth_;
    object->load(*this);
    if (--load_depth_ == 0) runLinkChecks();
}

void FXStream::checkWhenLoaded(LinkCheck check, FXObject* object) {
    if (load_depth_ > 0) {
        link_checks_.emplace_back(check, object);
        return;
    }
    check(*this, {object});
}

void FXStream::runLinkChecks() {
    // Checks of one kind run together, kinds in the order first met.
    std::vector<std::pair<LinkCheck, FXObject*>> pending;
    // Taking the list out first means that a check which loads more objects adds to a fresh list
    // and does not disturb this loop.
    pending.swap(link_checks_);
    std::vector<LinkCheck> kinds;
    for (const auto& entry : pending)
        if (std::find(kinds.begin(), kinds.end(), entry.first) == kinds.end()) kinds.push_back(entry.first);
    for (LinkCheck check : kinds) {
        std::vector<FXObject*> objects;
        for (const auto& entry : pending)
            if (entry.first == check) objects.push_back(entry.second);
        check(*this, objects);
    }
}

// True just once for an object that this stream made, so two owners cannot both take it. For the
// container or a foreign object it is false.
bool FXStream::claim(const FXObject* object) { return made_.count(object) != 0 && claimed_.insert(object).second; }

// The objects returned are marked as claimed here, so a second call does not return them again and
// the caller has to take care of them.
std::vector<FXObject*> FXStream::takeUnclaimed() {
    std::vector<FXObject*> loose;
    for (FXObject* object : made_order_)
        if (claimed_.insert(object).second) loose.push_back(object);
    return loose;
}

// What a failed load made and nobody owns goes, the last made first; each
// takes along what it claimed. The link checks have left every window on
// its parent's list (a composite claims its children), so no destructor
// reaches an object freed before it.
void FXStream::freeUnclaimed() {
    // The tables are emptied before the first delete, so they hold no pointers to freed objects
    // while destructors run.
    std::vector<FXObject*> loose = takeUnclaimed();
    made_.clear();
    made_order_.clear();
    loaded_.clear();
    for (auto it = loose.rbegin(); it != loose.rend(); ++it) delete *it;
}

void FXStream::clearTables() {
    saved_.clear();
    loaded_.clear();
    made_.clear();
    made_order_.clear();
    claimed_.clear();
    link_checks_.clear();
    load_depth_ = 0;
}

void FXStream::saveWString(const FXWString& string) {
    uint32_t count = static_cast<uint32_t>(string.length());
    save(count);
    if (count) save16(string.getBuffer(), 2 * static_cast<size_t>(count));
}

void FXStream::loadWString(FXWString& string) {
    uint32_t count = 0;
    load(count);
    char16_t chunk[kStringChunk];
    while (count > 0 && status_ == STREAM_OK) {
        // A count of 10000 is read as 4096, 4096 and 1808 units of two bytes. A piece that fails
        // to load is not appended.
        uint32_t part = std::min(count, kStringChunk);
        load16(chunk, 2 * static_cast<size_t>(part));
        if (status_ != STREAM_OK) break;
        string.append(chunk, 0, static_cast<int32_t>(part));
        count -= part;
    }
}

// ---- file stream

FXFileStream::~FXFileStream() = default;

bool FXFileStream::open(const FXWString& filename, int direction) {
    if (direction_ != STREAM_CLOSED) fxfatal("FXFileStream::open: stream is already open.\n");
    FILE* file = fxwfopen(filename, direction == STREAM_LOAD ? FXWString(u"rb") : FXWString(u"wb"));
    if (!file) {
        // Set directly, since setError would keep an error left from an earlier session.
        status_ = direction == STREAM_LOAD ? STREAM_NOT_READABLE : STREAM_NOT_WRITABLE;
        return false;
    }
    file_.reset(file);
    return FXStream::open(direction);
}

bool FXFileStream::close() {
    file_.reset();
    return FXStream::close();
}

void FXFileStream::saveItems(const void* buffer, size_t count) {
    if (direction_ != STREAM_SAVE) fxfatal("FXFileStream::saveItems: wrong stream direction.\n");
    if (status_ != STREAM_OK || count == 0) return;
    if (std::fwrite(buffer, 1, count, file_.get()) != count) setError(STREAM_FULL);
}

void FXFileStream::loadItems(void* buffer, size_t count) {
    if (direction_ != STREAM_LOAD) fxfatal("FXFileStream::loadItems: wrong stream direction.\n");
    if (status_ != STREAM_OK || count == 0) return;
    if (std::fread(buffer, 1, count, file_.get()) != count) setError(STREAM_END);
}

bool FXFileStream::position(uint64_t offset) {
    if (direction_ == STREAM_CLOSED) fxfatal("FXFileStream::position: stream is not open.\n");
    if (status_ != STREAM_OK) return false;
    // The offset must fit a signed 64-bit value before it is cast for the seek.
    if (offset > static_cast<uint64_t>(INT64_MAX) || fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) != 0) {
        setError(direction_ == STREAM_SAVE ? STREAM_FULL : STREAM_END);
        return false;
    }
    position_ = static_cast<uint64_t>(ftello(file_.get()));
    return true;
}

// ---- memory stream

FXMemoryStream::~FXMemoryStream() { release(); }

void FXMemoryStream::release() {
    if (owns_) std::free(buffer_);
    buffer_ = nullptr;
    size_ = 0;
    owns_ = false;
}

bool FXMemoryStream::open(int direction, uint8_t* buffer, size_t size) {
    if (direction_ != STREAM_CLOSED) fxfatal("FXMemoryStream::open: stream is already open.\n");
    release();
    if (buffer) {
        buffer_ = buffer;
        size_ = size;
    } else {
        // At least one byte is requested, because calloc may return null for size 0 and that would
        // look like a lack of memory.
        size = std::max<size_t>(size, 1);
        buffer_ = static_cast<uint8_t*>(std::calloc(size, 1));
        if (!buffer_) {
            status_ = STREAM_NO_MEMORY;
            return false;
        }
        size_ = size;
        owns_ = true;
    }
    return FXStream::open(direction);
}

bool FXMemoryStream::close() {
    // An owned buffer is freed here, so a caller who wants the saved bytes must call takeBuffer
    // before closing.
    release();
    return FXStream::close();
}

bool FXMemoryStream::grow(size_t size) {
    auto* larger = static_cast<uint8_t*>(std::realloc(buffer_, std::max<size_t>(size, 1)));
    if (!larger) return false;
    // The new part is zeroed, so a gap left by moving past the end reads as zeros. If realloc
    // fails, the old buffer and size stay valid.
    if (size > size_) std::memset(larger + size_, 0, size - size_);
    buffer_ = larger;
    size_ = size;
    return true;
}

void FXMemoryStream::setSpace(size_t size) {
    if (!owns_) fxfatal("FXMemoryStream::setSpace: cannot resize non-owned data buffer.\n");
    if (size != size_ && !grow(size)) setError(STREAM_NO_MEMORY);
}

// Ownership passes to the caller, who must release the buffer with free. The stream keeps no
// buffer, and a further save of any bytes ends in STREAM_FULL.
void FXMemoryStream::takeBuffer(uint8_t*& buffer, size_t& size) {
    buffer = buffer_;
    size = size_;
    buffer_ = nullptr;
    size_ = 0;
    owns_ = false;
}

// The stream takes ownership. The buffer must come from malloc or its relatives, since it is later
// passed to free or realloc.
void FXMemoryStream::giveBuffer(uint8_t* buffer, size_t size) {
    if (!buffer) fxfatal("FXMemoryStream::giveBuffer: NULL buffer argument.\n");
    release();
    buffer_ = buffer;
    size_ = size;
    owns_ = true;
}

void FXMemoryStream::saveItems(const void* buffer, size_t count) {
    if (direction_ != STREAM_SAVE) fxfatal("FXMemoryStream::saveItems: wrong stream direction.\n");
    if (status_ != STREAM_OK || count == 0) return;
    // Comparing with the space left avoids adding two large numbers. With size 10, position 8 and
    // count 4, 4 is more than 2, so an owned buffer grows to 12; a caller's buffer is not resized.
    if (position_ > size_ || count > size_ - position_) {
        if (!owns_ || position_ > SIZE_MAX - count) {
            setError(STREAM_FULL);
            return;
        }
        if (!grow(position_ + count)) {
            setError(STREAM_NO_MEMORY);
            return;
        }
    }
    std::memcpy(buffer_ + position_, buffer, count);
}

void FXMemoryStream::loadItems(void* buffer, size_t count) {
    if (direction_ != STREAM_LOAD) fxfatal("FXMemoryStream::loadItems: wrong stream direction.\n");
    if (status_ != STREAM_OK || count == 0) return;
    // A read past the end copies nothing, not even the bytes that are left.
    if (position_ > size_ || count > size_ - position_) {
        setError(STREAM_END);
        return;
    }
    std::memcpy(buffer, buffer_ + position_, count);
}

bool FXMemoryStream::position(uint64_t offset) {
    if (direction_ == STREAM_CLOSED) fxfatal("FXMemoryStream::position: stream is not open.\n");
    if (status_ != STREAM_OK) return false;
    // An offset equal to the size is accepted and stands at the end. Beyond it, a save in an owned
    // buffer extends the data, while a load fails.
    if (offset > size_) {
        if (direction_ == STREAM_LOAD) {
            setError(STREAM_END);
            return false;
        }
        if (!owns_) {
            setError(STREAM_FULL);
            return false;
        }
        if (offset > SIZE_MAX || !grow(static_cast<size_t>(offset))) return false;
    }
    position_ = offset;
    return true;
}
