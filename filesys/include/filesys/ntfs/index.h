#pragma once
// A directory's B-tree of $FILE_NAME keys: the root inside $INDEX_ROOT, the
// other nodes in INDX buffers of $INDEX_ALLOCATION allocated through the
// index's $BITMAP. Lookups, in-order walks, insertion with node splits and
// the move of the root into a buffer, removal through the predecessor with
// the release of empty nodes, and keys replaced in place. Every change is
// written through before the operation returns.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "filesys/ntfs/record_table.h"

namespace ntfs {

class NTFSDriver;
class UpcaseTable;

// Index entry and node header fields.
constexpr std::size_t kEntryReference = 0x00;
constexpr std::size_t kEntryLength = 0x08;
constexpr std::size_t kEntryKeyLength = 0x0A;
constexpr std::size_t kEntryFlags = 0x0C;
constexpr std::size_t kEntryKey = 0x10;
constexpr std::uint32_t kEntrySubNode = 1;
constexpr std::uint32_t kEntryEnd = 2;
constexpr std::size_t kNodeFirst = 0x00;
constexpr std::size_t kNodeLength = 0x04;
constexpr std::size_t kNodeAllocated = 0x08;
constexpr std::size_t kNodeFlags = 0x0C;

// $FILE_NAME value fields.
constexpr std::size_t kNameParent = 0x00;
constexpr std::size_t kNameCreated = 0x08;
constexpr std::size_t kNameModified = 0x10;
constexpr std::size_t kNameChanged = 0x18;
constexpr std::size_t kNameAccessed = 0x20;
constexpr std::size_t kNameAllocatedSize = 0x28;
constexpr std::size_t kNameDataSize = 0x30;
constexpr std::size_t kNameFlags = 0x38;
constexpr std::size_t kNameLength = 0x40;
constexpr std::size_t kNameSpace = 0x41;
constexpr std::size_t kNameName = 0x42;
constexpr std::uint32_t kFileFlagDirectory = 0x10000000;

// A $FILE_NAME value holding only the name (namespace 0); fe_invalid for a
// name of more than 255 units.
std::vector<std::uint8_t> NameKey(std::u16string_view name);
// The name inside a $FILE_NAME value of `length` bytes; fe_corrupt when it
// does not fit.
std::u16string_view KeyName(const std::uint8_t* key, std::size_t length);
// An index entry for a key: entry length 16 + key length rounded up to 8.
std::vector<std::uint8_t> MakeIndexEntry(std::uint64_t reference, const std::uint8_t* key, std::size_t length);

class Index {
public:
    static constexpr std::uint64_t kRootVcn = ~std::uint64_t{0};

    // A place in the tree: a node (kRootVcn the root) and an entry in it,
    // counted in bytes from the node header.
    struct Position {
        std::uint64_t vcn = 0;
        std::uint32_t entry = 0;
        bool null = true;
    };

    // The current position and the path of positions above it, root first.
    class Cursor {
    public:
        explicit Cursor(Index& index) : index_(index) {}
        Index& index() const { return index_; }
        bool on_entry() const { return !position.null; }
        // The entry the cursor stands on (none at no entry).
        const std::uint8_t* Entry() const;

        Position position;
        std::vector<Position> path;
        // The nodes the walk went down into since it last started at the
        // root: in a tree no node is entered twice, so a damaged index
        // whose entries share a sub-node cannot multiply the walk.
        std::set<std::uint64_t> entered;

    private:
        Index& index_;
    };

    // Makes the $INDEX_ROOT of that name with an empty root and marks the
    // record as holding an index of that type.
    static std::unique_ptr<Index> Create(NTFSDriver& driver, BaseFileRecord& record, std::u16string_view name,
                                         std::uint32_t indexed_type);
    // Opens the index of that name (fe_corrupt when there is none or its
    // root is damaged).
    static std::unique_ptr<Index> Open(NTFSDriver& driver, BaseFileRecord& record, std::u16string_view name);
    ~Index();
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;

    // A cursor on the entry whose name equals the key's (case-insensitive),
    // or none.
    std::unique_ptr<Cursor> Lookup(const std::uint8_t* key, std::size_t length);
    // A cursor on the first entry; fe_end for an empty index.
    std::unique_ptr<Cursor> First();
    // False at the end, where the cursor stands on no entry.
    bool Next(Cursor& cursor);
    // A cursor on the new entry; fe_exists when its name is there already.
    std::unique_ptr<Cursor> Insert(const std::uint8_t* entry);
    // Removes the entry the cursor stands on.
    void Remove(std::unique_ptr<Cursor> cursor);
    // Overwrites the key of the cursor's entry with the key of an entry of
    // the same key length.
    void ReplaceKey(Cursor& cursor, const std::uint8_t* entry);
    // An empty root, keeping the buffer geometry of an existing one.
    void ResetRoot();
    // True when found; the cursor ends on the match or on the entry in
    // front of which the name belongs (possibly an end entry).
    bool Search(Cursor& cursor, std::u16string_view name);
    // Raised by every change that moves entries: cursors made before it
    // stand nowhere reliable.
    std::uint64_t generation() const { return generation_; }

    std::uint32_t buffer_size() const { return buffer_size_; }
    // VCNs one buffer spans.
    std::uint64_t vcns_per_buffer() const { return vcns_per_buffer_; }
    // The node header of a node (the root or a cached buffer).
    std::uint8_t* Node(std::uint64_t vcn);
    std::uint8_t* EntryAt(const Position& position) { return Node(position.vcn) + position.entry; }

private:
    Index(NTFSDriver& driver, BaseFileRecord& record, std::u16string_view name);

    void LoadRoot();
    void SetGeometry();
    // Checks the node header and the entry at the offset (its header, length
    // and key inside the node); fe_corrupt when broken.
    void CheckEntry(std::uint64_t vcn, std::uint32_t offset);
    void CheckNode(std::uint64_t vcn);
    Position Start();
    // The first entry of the entry's sub-node, after the flag check; the
    // sub-node must not be on the path already.
    Position Child(const Position& from, const std::vector<Position>& path);
    bool Step(Cursor& cursor);
    bool Descend(Cursor& cursor);
    int Compare(const std::uint8_t* entry, std::u16string_view name);

    void OpenAllocation(bool create);
    std::uint8_t* ReadBuffer(std::uint64_t vcn);
    void WriteBuffer(std::uint64_t vcn);
    std::uint64_t NewBuffer();
    void FreeBuffer(std::uint64_t vcn);
    void InitBufferHeader(std::uint8_t* buffer, std::uint64_t vcn);
    void WriteNode(std::uint64_t vcn);
    void WriteRoot(const std::vector<std::uint8_t>& value, bool make_room);

    // Inserts x at p; answers an entry to insert one level up (p then
    // stands on the parent and the path is one shorter), or nothing.
    std::vector<std::uint8_t> InsertAt(std::vector<Position>& path, Position& p, std::vector<std::uint8_t> x);
    void InsertIntoNode(const Position& p, const std::vector<std::uint8_t>& x);
    std::uint64_t MoveRootToBuffer();
    std::vector<std::uint8_t> SplitNode(std::vector<Position>& path, Position& p, const std::vector<std::uint8_t>& x);
    void RemoveAt(const Position& position);
    Position ReleaseEmptyNodes(std::vector<Position>& path, Position position);
    void InsertUp(std::vector<Position>& path, Position p, std::vector<std::uint8_t> x);

    NTFSDriver& driver_;
    BaseFileRecord& record_;
    std::u16string name_;
    AttributeRef root_attribute_;
    std::vector<std::uint8_t> root_;
    AttributeRef allocation_;
    std::map<std::uint64_t, std::vector<std::uint8_t>> buffers_;
    AttributeRef bitmap_;
    const UpcaseTable& upcase_;
    std::uint32_t indexed_type_ = 0;
    std::uint32_t buffer_size_ = 0;
    std::uint32_t vcn_unit_ = 0;
    std::uint64_t vcns_per_buffer_ = 1;
    std::uint64_t generation_ = 0;
};

}  // namespace ntfs
