#pragma once
// A hash dictionary keyed by wide strings that compare without regard to
// case: every key is stored upper-cased. Slots are probed by double
// hashing; the table grows at 80 % use and shrinks at 10 %. Subclasses
// decide what the stored data are (createData, deleteData).
#include <cstdint>
#include <memory>

#include "toolkit/object.h"
#include "toolkit/wstring.h"

class FXDict : public FXObject {
    FX_OBJECT_CLASS(FXDict)

public:
    FXDict();
    FXDict(const FXDict&) = delete;
    FXDict& operator=(const FXDict&) = delete;
    ~FXDict() override;

    // The table size, the data and keys are kept; loading leaves every
    // loaded entry without data.
    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    // An existing key keeps its data and mark; otherwise a new entry with
    // createData(data). Answers the entry's data.
    void* insert(const FXWString& key, const void* data, bool mark = false);
    // An existing entry with a mark not above the new one gets new data and
    // the mark; one with a greater mark is left alone.
    void* replace(const FXWString& key, const void* data, bool mark = false);
    // Answers none.
    void* remove(const FXWString& key);
    void* find(const FXWString& key) const;

    // Slots in use: first() is size() and last() -1 when none; next and
    // prev answer size() / -1 past the end.
    int32_t first() const;
    int32_t last() const;
    int32_t next(int32_t pos) const;
    int32_t prev(int32_t pos) const;
    const FXWString& key(int32_t pos) const { return table_[pos].key; }
    void* data(int32_t pos) const { return table_[pos].data; }
    bool mark(int32_t pos) const { return table_[pos].mark != 0; }

    int32_t size() const { return size_; }
    int32_t no() const { return count_; }
    // Releases every entry's data and the table; a later insert starts a
    // new table.
    void clear();

protected:
    struct Entry {
        FXWString key;
        void* data = nullptr;
        int32_t hash = kNeverUsed;
        uint8_t mark = 0;
    };
    static constexpr int32_t kNeverUsed = -1;
    static constexpr int32_t kRemoved = -2;

    // Makes the stored data from the data handed in; here it is kept as it is.
    virtual void* createData(const void* data);
    virtual void deleteData(void* data);
    // Room for m entries (at least 4).
    void resize(int32_t m);

private:
    // The slot holding the key, or -1; `free_slot` (when asked) receives
    // where a new entry of that hash goes.
    int32_t lookUp(const FXWString& upper, uint32_t hash, int32_t* free_slot) const;
    void* add(const FXWString& upper, uint32_t hash, int32_t slot, const void* data, bool mark);

    std::unique_ptr<Entry[]> table_;
    int32_t size_ = 0;
    int32_t count_ = 0;
};

// The key as the dictionary stores it: upper-cased in the root locale.
FXWString fxdictkey(const FXWString& key);
