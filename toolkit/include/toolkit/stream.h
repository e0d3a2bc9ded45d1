#pragma once
// The serialisation stream: raw items in one direction with a byte position
// and a status, byte swapping on loading when asked, and whole object
// graphs by class name, each object written once and referred back to
// afterwards. Data errors set the status, which the caller tests after the
// whole save or load; using a stream the wrong way is a programming error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "toolkit/object.h"
#include "toolkit/wstring.h"

enum FXStreamDirection : int {
    STREAM_CLOSED = 0,
    STREAM_SAVE = 1,
    STREAM_LOAD = 2,
};

enum FXStreamStatus : int {
    STREAM_OK = 0,
    STREAM_END = 1,            // end of data while loading
    STREAM_FULL = 2,           // no room, or a write failed, while saving
    STREAM_NOT_WRITABLE = 3,   // the file could not be opened for saving
    STREAM_NOT_READABLE = 4,   // the file could not be opened for loading
    STREAM_BAD_DATA = 5,
    STREAM_UNKNOWN_CLASS = 6,  // a class name without a class record
    STREAM_NO_MEMORY = 7,
};

class FXStream {
public:
    // The container, when given, is object number 0 of every open: saved
    // references to it are the top bit alone and load as the container.
    explicit FXStream(const FXObject* container = nullptr);
    FXStream(const FXStream&) = delete;
    FXStream& operator=(const FXStream&) = delete;

    // Moving bytes; the base moves none.
    virtual void saveItems(const void* buffer, size_t count);
    virtual void loadItems(void* buffer, size_t count);
    // Records the position; false while the status is set.
    virtual bool position(uint64_t offset);
    virtual ~FXStream();

    bool open(int direction);
    // True when the status is 0.
    bool close();

    int direction() const { return direction_; }
    int status() const { return status_; }
    uint64_t getPosition() const { return position_; }
    const FXObject* container() const { return container_; }
    // Sets the status only while it is 0.
    void setError(int code);
    // Reverse each loaded 16-, 32- or 64-bit item.
    void setSwapBytes(bool swap) { swap_bytes_ = swap; }
    bool swapBytes() const { return swap_bytes_; }

    // Items in the machine's byte order; loading swaps them when asked.
    void save8(const void* buffer, size_t bytes);
    void save16(const void* buffer, size_t bytes);
    void save32(const void* buffer, size_t bytes);
    void save64(const void* buffer, size_t bytes);
    void load8(void* buffer, size_t bytes);
    void load16(void* buffer, size_t bytes);
    void load32(void* buffer, size_t bytes);
    void load64(void* buffer, size_t bytes);

    template <class T>
    FXStream& save(const T& value) {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
        saveSized(&value, sizeof(T), sizeof(T));
        return *this;
    }
    template <class T>
    FXStream& load(T& value) {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
        loadSized(&value, sizeof(T), sizeof(T));
        return *this;
    }

    // An object graph: class name and fields the first time, a
    // back-reference after that; none as a single 0.
    void saveObject(const FXObject* object);
    // The loaded object, made by class name (the caller owns new objects),
    // or none on an error, which sets the status. When the load fails, the
    // objects it made that nobody claimed are freed as the stream closes:
    // what was loaded may then only be deleted.
    void loadObject(FXObject*& object) { loadObject(object, nullptr); }
    // The same for an object of class T: a record of another class is
    // refused before anything is made.
    template <class T>
    void loadObject(T*& object) {
        FXObject* loaded = nullptr;
        loadObject(loaded, &T::metaClass);
        object = dynamic_cast<T*>(loaded);
        if (loaded && !object) setError(STREAM_BAD_DATA);
    }

    // Links between loaded objects can only be judged once each of them has
    // all its fields, which a back reference to an object still loading
    // puts off until the outermost load ends. The check runs then, once for
    // every object handed in by that load (together, in the order given),
    // or at once for an object the caller loads itself. A check that finds
    // a link bad sets the status and cuts it.
    using LinkCheck = void (*)(FXStream& store, const std::vector<FXObject*>& objects);
    void checkWhenLoaded(LinkCheck check, FXObject* object);
    // An object that deletes a loaded object claims it: true the first
    // time, false for one this stream did not make (the container) or that
    // something owns already, which the claimant must then let go.
    bool claim(const FXObject* object);
    // Whether claim would succeed.
    bool claimable(const FXObject* object) const { return made_.count(object) != 0 && claimed_.count(object) == 0; }
    // After a load that succeeded, before closing: the objects it made that
    // nobody claimed (a window's font, a top-level object), in the order
    // made. The caller takes them over, to delete once what uses them is
    // gone (in the reverse order).
    std::vector<FXObject*> takeUnclaimed();

    // A 32-bit count of UTF-16 units, then the units.
    void saveWString(const FXWString& string);
    // Appends the loaded units to the string's contents.
    void loadWString(FXWString& string);

protected:
    int status_ = STREAM_OK;
    int direction_ = STREAM_CLOSED;
    uint64_t position_ = 0;

private:
    void saveSized(const void* buffer, size_t bytes, size_t item);
    void loadSized(void* buffer, size_t bytes, size_t item);
    void loadObject(FXObject*& object, const FXMetaClass* expected);
    void registerObject(FXObject* object);
    void freeUnclaimed();
    void runLinkChecks();
    void clearTables();

    const FXObject* container_;
    bool swap_bytes_ = false;
    // Saving: object to number. Loading: number to object.
    std::unordered_map<const FXObject*, uint32_t> saved_;
    std::vector<FXObject*> loaded_;
    // Loading: objects made (and in the order made), those owned by
    // another, how deep the object loads nest, and the link checks waiting
    // for the outermost to end.
    std::unordered_set<const FXObject*> made_;
    std::vector<FXObject*> made_order_;
    std::unordered_set<const FXObject*> claimed_;
    int load_depth_ = 0;
    std::vector<std::pair<LinkCheck, FXObject*>> link_checks_;
};

class FXFileStream : public FXStream {
public:
    explicit FXFileStream(const FXObject* container = nullptr) : FXStream(container) {}
    ~FXFileStream() override;

    // Loading opens the file "rb", saving "wb"; failure sets status 4 or 3.
    bool open(const FXWString& filename, int direction);
    bool close();

    void saveItems(const void* buffer, size_t count) override;
    void loadItems(void* buffer, size_t count) override;
    bool position(uint64_t offset) override;

private:
    struct FileCloser {
        void operator()(FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<FILE, FileCloser> file_;
};

class FXMemoryStream : public FXStream {
public:
    explicit FXMemoryStream(const FXObject* container = nullptr) : FXStream(container) {}
    ~FXMemoryStream() override;

    // A caller's buffer of that size (not owned, never grown), or without a
    // buffer an owned zero-filled one of that size (at least 1 byte) that
    // grows as items are saved past its end.
    bool open(int direction, uint8_t* buffer = nullptr, size_t size = 1);
    bool close();

    // Owned buffers only: resizes to exactly that size.
    void setSpace(size_t size);
    size_t getSpace() const { return size_; }
    const uint8_t* data() const { return buffer_; }
    // Hands the buffer (malloc'd when owned) and its size to the caller.
    void takeBuffer(uint8_t*& buffer, size_t& size);
    // Takes a malloc'd buffer of that size as owned, releasing an owned one.
    void giveBuffer(uint8_t* buffer, size_t size);

    void saveItems(const void* buffer, size_t count) override;
    void loadItems(void* buffer, size_t count) override;
    bool position(uint64_t offset) override;

private:
    bool grow(size_t size);
    void release();

    uint8_t* buffer_ = nullptr;
    size_t size_ = 0;
    bool owns_ = false;
};
