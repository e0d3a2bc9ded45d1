// The B-tree of a directory's names.
#include "filesys/ntfs/index.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "filesys/ntfs/attr_defs.h"
#include "filesys/ntfs/attribute.h"
#include "filesys/ntfs/bitmap.h"
#include "filesys/ntfs/file_record.h"
#include "filesys/ntfs/ntfs_driver.h"
#include "runtime/file_object.h"
#include "runtime/le_bytes.h"

namespace ntfs {

namespace {

using Processor::Get16;
using Processor::Get32;
using Processor::Get64;
using Processor::Put16;
using Processor::Put32;
using Processor::Put64;

// The root value and an index buffer hold the same kind of node behind headers of different size.
// Entry offsets count from the node, not from the start of the value or buffer, so a root entry at
// 0x10 lies at byte 0x20 of the value.
constexpr std::size_t kRootHeader = 0x10;
constexpr std::size_t kBufferHeader = 0x18;
constexpr std::uint32_t kRootCollation = 1;
// 16 bytes of root header, 16 of node header and a 16-byte end entry.
constexpr std::uint32_t kEmptyRootSize = 48;
// As the empty root, but with a 24-byte end entry that leads to a child: 16 + 16 + 24 = 56.
constexpr std::uint32_t kLargeRootSize = 0x38;

std::uint32_t ELen(const std::uint8_t* e) { return Get16(e + kEntryLength); }
std::uint32_t EKeyLen(const std::uint8_t* e) { return Get16(e + kEntryKeyLength); }
std::uint32_t EFlags(const std::uint8_t* e) { return Get32(e + kEntryFlags); }
bool IsEnd(const std::uint8_t* e) { return (EFlags(e) & kEntryEnd) != 0; }
bool HasSub(const std::uint8_t* e) { return (EFlags(e) & kEntrySubNode) != 0; }
// The child's VCN is the last 8 bytes of the entry, wherever the key ends. It means something only
// when HasSub holds.
std::uint64_t ESub(const std::uint8_t* e) { return Get64(e + ELen(e) - 8); }

// An end entry, leading to `sub` when it is not all ones.
std::vector<std::uint8_t> EndEntry(bool with_sub, std::uint64_t sub) {
    // The flag alone decides whether there is a child; the value of `sub` is not looked at. The
    // VCN at 16 is then the last 8 of the 24 bytes, where ESub reads it.
    std::vector<std::uint8_t> e(with_sub ? 24 : 16, 0);
    Put16(e.data() + kEntryLength, static_cast<std::uint16_t>(e.size()));
    Put32(e.data() + kEntryFlags, kEntryEnd | (with_sub ? kEntrySubNode : 0));
    if (with_sub) Put64(e.data() + 16, sub);
    return e;
}

}  // namespace

std::vector<std::uint8_t> NameKey(std::u16string_view name) {
    // The length is stored in one byte.
    if (name.size() > 255) throw fe_invalid;
    std::vector<std::uint8_t> key(kNameName + 2 * name.size(), 0);
    key[kNameLength] = static_cast<std::uint8_t>(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) Put16(key.data() + kNameName + 2 * i, name[i]);
    return key;
}

// The view points into the key's own bytes and is good only as long as they stay in place. A
// stored length that runs past the key is corruption.
std::u16string_view KeyName(const std::uint8_t* key, std::size_t length) {
    if (length < kNameName || kNameName + 2 * std::size_t{key[kNameLength]} > length) throw fe_corrupt;
    return {reinterpret_cast<const char16_t*>(key + kNameName), key[kNameLength]};
}

// Builds a leaf entry, without a child. The 16-byte header and the key are rounded up to a
// multiple of 8: a key of 82 bytes gives 98, stored as 104. The largest key accepted, 65512 bytes,
// gives 65528, which still fits the 16-bit length.
std::vector<std::uint8_t> MakeIndexEntry(std::uint64_t reference, const std::uint8_t* key, std::size_t length) {
    if (length > 0xFFFF - 23) throw fe_invalid;
    std::vector<std::uint8_t> e((length + 23) & ~std::size_t{7}, 0);
    Put64(e.data() + kEntryReference, reference);
    Put16(e.data() + kEntryLength, static_cast<std::uint16_t>(e.size()));
    Put16(e.data() + kEntryKeyLength, static_cast<std::uint16_t>(length));
    std::memcpy(e.data() + kEntryKey, key, length);
    return e;
}

// The pointer leads into the node's memory, so a change to the tree can leave it stale.
const std::uint8_t* Index::Cursor::Entry() const { return position.null ? nullptr : index_.EntryAt(position); }

Index::Index(NTFSDriver& driver, BaseFileRecord& record, std::u16string_view name)
    : driver_(driver), record_(record), name_(name), upcase_(driver.upcase()) {}

Index::~Index() = default;

std::unique_ptr<Index> Index::Create(NTFSDriver& driver, BaseFileRecord& record, std::u16string_view name,
                                     std::uint32_t indexed_type) {
    std::unique_ptr<Index> index(new Index(driver, *record.Acquire(), name));
    // ResetRoot writes this type into the new root, and it also needs the root attribute, so both
    // are set before it runs.
    index->indexed_type_ = indexed_type;
    index->root_attribute_ = AttributeRef(record, record.CreateAttribute(kTypeIndexRoot, name, true));
    index->ResetRoot();
    record.SetIndexFlag(name, indexed_type);
    return index;
}

std::unique_ptr<Index> Index::Open(NTFSDriver& driver, BaseFileRecord& record, std::u16string_view name) {
    std::unique_ptr<Index> index(new Index(driver, *record.Acquire(), name));
    Attribute* root = record.OpenAttribute(kTypeIndexRoot, 0, name);
    if (root == nullptr) throw fe_corrupt;
    index->root_attribute_ = AttributeRef(record, root);
    index->LoadRoot();
    return index;
}

void Index::LoadRoot() {
    const std::uint64_t size = root_attribute_->GetDataSize();
    // The upper limit keeps the 32-bit cast below from losing bits.
    if (size < kEmptyRootSize || size >= (std::uint64_t{1} << 32)) throw fe_corrupt;
    std::vector<std::uint8_t> value(size);
    if (root_attribute_->Read(0, static_cast<std::uint32_t>(size), value.data()) != size) throw fe_read;
    if (Get32(value.data() + 4) != kRootCollation) throw fe_corrupt;
    // SetGeometry and CheckNode both read root_, so it is filled before they run.
    root_ = std::move(value);
    SetGeometry();
    CheckNode(kRootVcn);
}

void Index::SetGeometry() {
    buffer_size_ = Get32(root_.data() + 8);
    // Only powers of two from 512 to 65536 pass, which makes the division by the VCN unit below
    // come out even.
    if (buffer_size_ < 512 || buffer_size_ > 65536 || (buffer_size_ & (buffer_size_ - 1)) != 0) throw fe_corrupt;
    // Buffers smaller than a cluster count their VCNs in 512-byte units.
    vcn_unit_ = buffer_size_ < driver_.cluster_size() ? 512 : driver_.cluster_size();
    // With 4096-byte clusters a 4096-byte buffer takes 1 VCN and a 1024-byte buffer takes 2 units
    // of 512. With 512-byte clusters a 4096-byte buffer takes 8.
    vcns_per_buffer_ = buffer_size_ / vcn_unit_;
}

// Returns the node header, reading the buffer in if it is not cached. The pointer dies when
// WriteRoot replaces root_ or FreeBuffer drops the buffer, so callers fetch it again after such
// calls.
std::uint8_t* Index::Node(std::uint64_t vcn) {
    if (vcn == kRootVcn) return root_.data() + kRootHeader;
    return ReadBuffer(vcn) + kBufferHeader;
}

void Index::CheckNode(std::uint64_t vcn) {
    const std::uint8_t* node = Node(vcn);
    const std::size_t available = vcn == kRootVcn ? root_.size() - kRootHeader : buffer_size_ - kBufferHeader;
    const std::uint32_t first = Get32(node + kNodeFirst);
    const std::uint32_t length = Get32(node + kNodeLength);
    // The node header itself takes 16 bytes, so no entry starts before that, and at least an end
    // entry must fit between the first offset and the length.
    if (first < 16 || length > available || Get32(node + kNodeAllocated) > available ||
        std::uint64_t{first} + 16 > length)
        throw fe_corrupt;
}

// Must pass before the entry at a new offset is used: the accessors go by its length without a
// test of their own. The key has to end before the child's VCN, if there is one, and only entries
// that are not end entries must hold a name.
void Index::CheckEntry(std::uint64_t vcn, std::uint32_t offset) {
    const std::uint8_t* node = Node(vcn);
    const std::uint32_t length = Get32(node + kNodeLength);
    if (std::uint64_t{offset} + 16 > length) throw fe_corrupt;
    const std::uint8_t* e = node + offset;
    const std::uint32_t elen = ELen(e);
    const std::uint32_t sub = HasSub(e) ? 8 : 0;
    if (elen < 16 + sub || elen % 8 != 0 || std::uint64_t{offset} + elen > length || EKeyLen(e) + 16 + sub > elen)
        throw fe_corrupt;
    if (!IsEnd(e)) (void)KeyName(e + kEntryKey, EKeyLen(e));
}

Index::Position Index::Start() {
    Position p{kRootVcn, Get32(Node(kRootVcn) + kNodeFirst), false};
    CheckEntry(p.vcn, p.entry);
    return p;
}

Index::Position Index::Child(const Position& from, const std::vector<Position>& path) {
    const std::uint8_t* e = EntryAt(from);
    if (!(Get32(Node(from.vcn) + kNodeFlags) & 1)) throw fe_corrupt;
    const std::uint64_t vcn = ESub(e);
    // A node already on the way down would make the walk endless.
    if (vcn == kRootVcn || vcn % vcns_per_buffer_ != 0 || vcn == from.vcn) throw fe_corrupt;
    for (const Position& above : path)
        if (above.vcn == vcn) throw fe_corrupt;
    CheckNode(vcn);
    Position child{vcn, Get32(Node(vcn) + kNodeFirst), false};
    CheckEntry(child.vcn, child.entry);
    return child;
}

// Goes right within the node, or from its end entry down into the last child. False means the end
// entry of a leaf, with the cursor left there. An entry's own child is passed over, so a caller
// that wants the smaller names calls Descend first.
bool Index::Step(Cursor& cursor) {
    Position& p = cursor.position;
    const std::uint8_t* e = EntryAt(p);
    const bool node_has_subs = (Get32(Node(p.vcn) + kNodeFlags) & 1) != 0;
    // Either all entries of a node have children or none do; the node's flag says which.
    if (HasSub(e) != node_has_subs) throw fe_corrupt;
    if (!IsEnd(e)) {
        const Position next{p.vcn, p.entry + ELen(e), false};
        CheckEntry(next.vcn, next.entry);
        p = next;
        return true;
    }
    if (!HasSub(e)) return false;
    const Position child = Child(p, cursor.path);
    // A cursor enters a buffer once. This catches two entries that share a child, which the test
    // against the path in Child does not see.
    if (!cursor.entered.insert(child.vcn).second) throw fe_corrupt;
    // The path keeps the parent entry, not just its node, so that Next can resume there and
    // SplitNode can redirect its child. It has to be saved before p is overwritten.
    cursor.path.push_back(p);
    p = child;
    return true;
}

// Goes into the child that holds the names before the current entry. End entries are refused here
// because Step takes the way through them.
bool Index::Descend(Cursor& cursor) {
    Position& p = cursor.position;
    const std::uint8_t* e = EntryAt(p);
    const bool node_has_subs = (Get32(Node(p.vcn) + kNodeFlags) & 1) != 0;
    if (HasSub(e) != node_has_subs) throw fe_corrupt;
    if (!HasSub(e) || IsEnd(e)) return false;
    const Position child = Child(p, cursor.path);
    if (!cursor.entered.insert(child.vcn).second) throw fe_corrupt;
    cursor.path.push_back(p);
    p = child;
    return true;
}

// Positive when the entry sorts after the name. End entries hold no checked name and must not get
// here.
int Index::Compare(const std::uint8_t* e, std::u16string_view name) {
    return CollateNames(upcase_, KeyName(e + kEntryKey, EKeyLen(e)), name, false);
}

// On failure the cursor rests in a leaf on the spot where the name belongs. Looking for C among B
// and D steps past B, finds D greater with no child to enter, and stops on D. Insert puts the new
// entry in front of that position.
bool Index::Search(Cursor& cursor, std::u16string_view name) {
    cursor.path.clear();
    cursor.entered.clear();
    cursor.position = Start();
    for (;;) {
        const std::uint8_t* e = EntryAt(cursor.position);
        bool moved = false;
        if (IsEnd(e)) {
            moved = Step(cursor);
        } else {
            const int order = Compare(e, name);
            if (order == 0) return true;
            moved = order > 0 ? Descend(cursor) : Step(cursor);
        }
        if (!moved) return false;
    }
}

std::unique_ptr<Index::Cursor> Index::Lookup(const std::uint8_t* key, std::size_t length) {
    const std::u16string_view name = KeyName(key, length);
    std::unique_ptr<Cursor> cursor;
    try {
        cursor = std::make_unique<Cursor>(*this);
    } catch (const std::bad_alloc&) {
        throw fe_no_memory;
    }
    // A name that is not there gives a null cursor, not an exception.
    if (!Search(*cursor, name)) return nullptr;
    return cursor;
}

std::unique_ptr<Index::Cursor> Index::First() {
    auto cursor = std::make_unique<Cursor>(*this);
    // An empty index raises fe_end, so a cursor returned from here does stand on an entry.
    if (!Next(*cursor)) throw fe_end;
    return cursor;
}

// Walks the names in collation order. A null position starts at the leftmost leaf; running off the
// end sets the position to null again, so one more call after a false result begins anew.
bool Index::Next(Cursor& cursor) {
    // One step of the in-order walk: the next entry, end entries included.
    auto advance = [&]() {
        // After a step to the right, the names under the new entry come before it, hence the
        // descent to the leftmost leaf below.
        if (Step(cursor)) {
            while (Descend(cursor)) {
            }
            return true;
        }
        for (;;) {
            if (cursor.path.empty()) {
                cursor.position = Position{};
                return false;
            }
            cursor.position = cursor.path.back();
            cursor.path.pop_back();
            // Coming up from a child, a normal entry is next in order. An end entry has nothing
            // after its child, so the climb goes on.
            if (!IsEnd(EntryAt(cursor.position))) return true;
        }
    };
    if (cursor.position.null) {
        cursor.path.clear();
        cursor.entered.clear();
        cursor.position = Start();
        while (Descend(cursor)) {
        }
    } else if (!advance()) {
        return false;
    }
    // End entries carry no name. One in an inner node still leads to a last child, which the next
    // advance enters.
    while (IsEnd(EntryAt(cursor.position)))
        if (!advance()) return false;
    return true;
}

// Buffers and the bitmap of those in use exist together or not at all; one without the other is
// corruption. Without `create` both members may stay empty, which is the normal state of an index
// that fits its root, so callers test them afterwards.
void Index::OpenAllocation(bool create) {
    if (allocation_ && bitmap_) return;
    allocation_.reset();
    bitmap_.reset();
    AttributeRef allocation(record_, record_.OpenAttribute(kTypeIndexAllocation, 0, name_));
    AttributeRef bitmap(record_, record_.OpenAttribute(kTypeBitmap, 0, name_));
    if (bool(allocation) != bool(bitmap)) throw fe_corrupt;
    if (!allocation && create) {
        allocation = AttributeRef(record_, record_.CreateAttribute(kTypeIndexAllocation, name_, false));
        try {
            bitmap = AttributeRef(record_, record_.CreateAttribute(kTypeBitmap, name_, true));
        } catch (...) {
            // Ownership leaves the AttributeRef first, so its destructor does not act on an
            // attribute that is being deleted. Undoing the creation keeps the pair from being left
            // half made.
            Attribute* made = allocation.release();
            if (record_.DeleteAttribute(made, true) != nullptr) record_.ReleaseAttribute(made);
            throw;
        }
    }
    allocation_ = std::move(allocation);
    bitmap_ = std::move(bitmap);
}

std::uint8_t* Index::ReadBuffer(std::uint64_t vcn) {
    auto found = buffers_.find(vcn);
    if (found != buffers_.end()) return found->second.data();
    OpenAllocation(false);
    if (!allocation_) throw fe_corrupt;
    // Makes sure that neither the product nor the sum with the buffer size below can wrap past 64
    // bits.
    if (vcn > (~std::uint64_t{0} - buffer_size_) / vcn_unit_) throw fe_corrupt;
    const std::uint64_t start = vcn * vcn_unit_;
    if (start + buffer_size_ > allocation_->GetDataSize()) throw fe_corrupt;
    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(buffer_size_);
    } catch (const std::bad_alloc&) {
        throw fe_no_memory;
    }
    if (allocation_->Read(start, buffer_size_, buffer.data()) != buffer_size_) throw fe_read;
    UndoFixups(buffer.data(), kMinIndexBufferUsaOffset, buffer_size_);
    // The buffer goes into the cache before it is checked, because CheckNode fetches it through
    // Node and would otherwise come back here without end. A buffer that fails is taken out again,
    // so later calls do not find it.
    std::uint8_t* data = buffers_.emplace(vcn, std::move(buffer)).first->second.data();
    try {
        CheckNode(vcn);
    } catch (...) {
        buffers_.erase(vcn);
        throw;
    }
    return data;
}

void Index::WriteBuffer(std::uint64_t vcn) {
    OpenAllocation(false);
    if (!allocation_) throw fe_corrupt;
    auto found = buffers_.find(vcn);
    if (found == buffers_.end()) throw fe_corrupt;
    std::uint8_t* buffer = found->second.data();
    // The cached buffer is altered in place for the write, and both ways out undo that. Otherwise
    // later readers would find sequence numbers where the sector ends hold entry data.
    ApplyFixups(buffer);
    std::uint32_t written = 0;
    try {
        written = allocation_->Write(vcn * vcn_unit_, buffer_size_, buffer);
    } catch (...) {
        UndoFixups(buffer, kMinIndexBufferUsaOffset, buffer_size_);
        throw;
    }
    // Undone before the count is tested, so a short write also leaves the cached copy readable.
    UndoFixups(buffer, kMinIndexBufferUsaOffset, buffer_size_);
    if (written != buffer_size_) throw fe_write;
}

void Index::WriteNode(std::uint64_t vcn) {
    if (vcn == kRootVcn)
        WriteRoot(root_, false);
    else
        WriteBuffer(vcn);
}

void Index::InitBufferHeader(std::uint8_t* buffer, std::uint64_t vcn) {
    std::memset(buffer, 0, buffer_size_);
    std::memcpy(buffer, "INDX", 4);
    const std::uint32_t count = buffer_size_ / 512 + 1;
    Put16(buffer + 4, kMinIndexBufferUsaOffset);
    Put16(buffer + 6, static_cast<std::uint16_t>(count));
    Put64(buffer + 0x10, vcn);
    // For 4096 bytes the count is 9: (18 + 0x2F) & ~7 is 64, less the 24-byte header gives 40,
    // counted from the node.
    const std::uint32_t first = ((2 * count + 0x2F) & ~7u) - kBufferHeader;
    std::uint8_t* node = buffer + kBufferHeader;
    Put32(node + kNodeFirst, first);
    // Length equal to the first offset means no entries, not even an end entry. CheckNode would
    // refuse such a node, so the caller must fill it before it is read back from disk.
    Put32(node + kNodeLength, first);
    Put32(node + kNodeAllocated, buffer_size_ - kBufferHeader);
    Put16(buffer + kMinIndexBufferUsaOffset, 1);
}

// Returns the VCN of a buffer that is written to disk and cached, but still without entries.
// MoveRootToBuffer and SplitNode fill it and link it into the tree; if they fail, they give it
// back with FreeBuffer.
std::uint64_t Index::NewBuffer() {
    OpenAllocation(true);
    if (!allocation_) throw fe_disk_full;
    std::uint32_t obtained = 0;
    std::vector<Extent> bits;
    {
        Bitmap allocator(record_, kTypeBitmap, name_);
        bits = allocator.Allocate(1, &obtained, true);
    }
    if (obtained == 0 || bits.empty()) throw fe_disk_full;
    // One bit stands for one buffer: with 8 VCNs to a buffer, bit 3 is VCN 24. FreeBuffer divides
    // to get the bit back.
    const std::uint64_t vcn = bits.front().first * vcns_per_buffer_;
    try {
        const std::uint64_t start = vcn * vcn_unit_;
        const std::uint64_t size = allocation_->GetDataSize();
        // The bit may lie beyond the end of the attribute, which is first extended to exactly the
        // buffer's start. The write takes a 32-bit length, so a larger gap is refused.
        if (size < start) {
            if (start - size > 0xFFFFFFFFu) throw fe_disk_full;
            allocation_->Write(size, static_cast<std::uint32_t>(start - size), nullptr);
            if (allocation_->GetDataSize() != start) throw fe_disk_full;
        }
        std::vector<std::uint8_t> buffer(buffer_size_);
        InitBufferHeader(buffer.data(), vcn);
        ApplyFixups(buffer.data());
        if (allocation_->Write(start, buffer_size_, buffer.data()) != buffer_size_) throw fe_write;
        UndoFixups(buffer.data(), kMinIndexBufferUsaOffset, buffer_size_);
        buffers_[vcn] = std::move(buffer);
    } catch (const std::bad_alloc&) {
        FreeBuffer(vcn);
        throw fe_no_memory;
    } catch (...) {
        FreeBuffer(vcn);
        throw;
    }
    return vcn;
}

// Drops the cached copy and clears the bit; the allocation keeps its size. The entry that led here
// is not touched, so redirecting or removing it is up to the caller.
void Index::FreeBuffer(std::uint64_t vcn) {
    buffers_.erase(vcn);
    OpenAllocation(false);
    if (!bitmap_) return;
    Bitmap allocator(record_, kTypeBitmap, name_);
    allocator.Free(vcn / vcns_per_buffer_, 1);
}

void Index::WriteRoot(const std::vector<std::uint8_t>& value, bool make_room) {
    // `value` may be root_ itself. root_ takes the new bytes only once the attribute holds them,
    // so a failed write leaves the copy in memory as it was.
    const std::vector<std::uint8_t> copy(value);
    const auto size = static_cast<std::uint32_t>(copy.size());
    if (root_attribute_->GetDataSize() != size && root_attribute_->Resize(size, make_room) != size) throw fe_write;
    if (root_attribute_->Write(0, size, copy.data()) != size) throw fe_write;
    root_ = copy;
}

void Index::ResetRoot() {
    ++generation_;
    std::vector<std::uint8_t> value(kEmptyRootSize, 0);
    std::uint8_t* v = value.data();
    // A root already loaded keeps its header, and with it the indexed type and buffer size. Only a
    // new index takes them from indexed_type_ and the driver.
    if (root_.size() >= kRootHeader) {
        std::memcpy(v, root_.data(), kRootHeader);
    } else {
        Put32(v, indexed_type_);
        const std::uint32_t size = driver_.index_size();
        Put32(v + 8, size);
        // Buffers smaller than a cluster: their size in 512-byte units, as
        // other systems write it.
        v[0x0C] = size >= driver_.cluster_size() ? static_cast<std::uint8_t>(size / driver_.cluster_size())
                                                  : static_cast<std::uint8_t>(size / 512);
    }
    Put32(v + 4, kRootCollation);
    std::uint8_t* node = v + kRootHeader;
    Put32(node + kNodeFirst, 0x10);
    Put32(node + kNodeLength, 0x20);
    Put32(node + kNodeAllocated, 0x20);
    Put32(node + kNodeFlags, 0);
    const std::vector<std::uint8_t> end = EndEntry(false, 0);
    std::memcpy(node + 0x10, end.data(), end.size());
    // Resized ahead of WriteRoot, so that a lack of space is reported as fe_disk_full and not as
    // fe_write.
    if (root_attribute_->GetDataSize() != kEmptyRootSize &&
        root_attribute_->Resize(kEmptyRootSize, true) != kEmptyRootSize)
        throw fe_disk_full;
    WriteRoot(value, true);
    // Needs the header that WriteRoot has just put into root_.
    SetGeometry();
}

// For buffers only, since it ends in WriteBuffer; InsertAt handles the root itself. The new entry
// goes in front of the one at p, and that one and all after it move up by its length.
void Index::InsertIntoNode(const Position& p, const std::vector<std::uint8_t>& x) {
    std::uint8_t* node = Node(p.vcn);
    const std::uint32_t length = Get32(node + kNodeLength);
    const auto xlen = static_cast<std::uint32_t>(x.size());
    if (std::uint64_t{xlen} + length > Get32(node + kNodeAllocated) || p.entry > length) throw fe_corrupt;
    std::memmove(node + p.entry + xlen, node + p.entry, length - p.entry);
    std::memcpy(node + p.entry, x.data(), xlen);
    Put32(node + kNodeLength, length + xlen);
    WriteBuffer(p.vcn);
}

// Returns nothing once x is placed. Otherwise the result is an entry still to be inserted, with
// path and p already changed to say where: the middle entry of a split, or x itself after the root
// has moved into a buffer.
std::vector<std::uint8_t> Index::InsertAt(std::vector<Position>& path, Position& p, std::vector<std::uint8_t> x) {
    const auto xlen = static_cast<std::uint32_t>(x.size());
    if (p.vcn != kRootVcn) {
        const std::uint8_t* node = Node(p.vcn);
        if (xlen <= Get32(node + kNodeAllocated) - Get32(node + kNodeLength)) {
            InsertIntoNode(p, x);
            return {};
        }
        return SplitNode(path, p, x);
    }
    // The larger root is put together beside root_, which must stay whole in case the resize fails
    // and its entries have to move to a buffer.
    std::vector<std::uint8_t> value;
    value.reserve(root_.size() + xlen);
    value.assign(root_.begin(), root_.begin() + kRootHeader + p.entry);
    value.insert(value.end(), x.begin(), x.end());
    value.insert(value.end(), root_.begin() + kRootHeader + p.entry, root_.end());
    std::uint8_t* node = value.data() + kRootHeader;
    Put32(node + kNodeLength, Get32(node + kNodeLength) + xlen);
    Put32(node + kNodeAllocated, Get32(node + kNodeAllocated) + xlen);
    const auto size = static_cast<std::uint32_t>(value.size());
    const std::uint8_t* header = root_attribute_->GetHeader();
    // The root must stay resident: past what a record can hold it is full.
    const bool fits = (AttrValueOffset(header) + std::uint64_t{size} + 7) / 8 * 8 <= record_.MaxAttributeLength();
    try {
        if (!fits) throw fe_disk_full;
        if (root_attribute_->Resize(size, false) != size) throw fe_write;
    } catch (file_error error) {
        if (error != fe_disk_full) throw;
        // The value could fit, but the record has no room at present. Unless the root counts as
        // large, a second attempt is made with make_room set; otherwise the entries move out.
        if (fits && !record_.IsLargeAttribute(root_attribute_->GetHeader())) {
            WriteRoot(value, true);
            return {};
        }
        // Read before the move, which replaces root_ with a root holding a single end entry.
        const std::uint32_t root_first = Get32(root_.data() + kRootHeader + kNodeFirst);
        const std::uint64_t vcn = MoveRootToBuffer();
        path.push_back(Position{kRootVcn, Get32(root_.data() + kRootHeader + kNodeFirst), false});
        // The same entry, now in the buffer. With a first offset of 16 in the root and 40 in the
        // buffer, 120 becomes 144.
        p = Position{vcn, Get32(Node(vcn) + kNodeFirst) + (p.entry - root_first), false};
        return x;
    }
    WriteRoot(value, false);
    return {};
}

// Adds a level to the tree: the root's entries go into a new buffer, and the root keeps one end
// entry that leads to it. Returns the buffer's VCN; offsets into the old root no longer hold.
std::uint64_t Index::MoveRootToBuffer() {
    OpenAllocation(false);
    // Room in the record for the two new attributes; the copy in memory
    // keeps the entries.
    const bool shrunk = !allocation_;
    if (shrunk) root_attribute_->Resize(0, true);
    // Until the buffer holds them, the entries live only in the copy: a
    // failure puts them back into the record.
    auto restore = [&] {
        if (!shrunk) return;
        try {
            WriteRoot(root_, true);
        } catch (...) {
            // The first error is the one reported.
        }
    };
    std::uint64_t vcn = 0;
    try {
        vcn = NewBuffer();
    } catch (...) {
        restore();
        throw;
    }
    std::uint8_t* root_node = root_.data() + kRootHeader;
    const std::uint32_t root_first = Get32(root_node + kNodeFirst);
    const std::uint32_t root_length = Get32(root_node + kNodeLength);
    std::uint8_t* node = Node(vcn);
    const std::uint32_t first = Get32(node + kNodeFirst);
    const std::uint32_t bytes = root_length - root_first;
    if (std::uint64_t{first} + bytes > Get32(node + kNodeAllocated)) {
        FreeBuffer(vcn);
        restore();
        throw fe_corrupt;
    }
    std::memcpy(node + first, root_node + root_first, bytes);
    Put32(node + kNodeLength, first + bytes);
    // If the root had children, the buffer takes over as an inner node; the entries keep their
    // VCNs.
    Put32(node + kNodeFlags, Get32(root_node + kNodeFlags));
    std::vector<std::uint8_t> value(root_.begin(), root_.begin() + kRootHeader);
    value.resize(kLargeRootSize, 0);
    std::uint8_t* new_node = value.data() + kRootHeader;
    Put32(new_node + kNodeFirst, 0x10);
    Put32(new_node + kNodeLength, 0x28);
    Put32(new_node + kNodeAllocated, 0x28);
    Put32(new_node + kNodeFlags, 1);
    const std::vector<std::uint8_t> end = EndEntry(true, vcn);
    std::memcpy(new_node + 0x10, end.data(), end.size());
    try {
        // The buffer is written before the root refers to it, so a failure here can still go back
        // to the old root.
        WriteBuffer(vcn);
    } catch (...) {
        FreeBuffer(vcn);
        restore();
        throw;
    }
    WriteRoot(value, true);
    return vcn;
}

// Splits node b around a middle entry m. The entries after m go to the new node n, those before it
// stay in b, and m is returned to go into the parent. Path and p then name the parent entry that
// used to lead to b, and m belongs right in front of it.
std::vector<std::uint8_t> Index::SplitNode(std::vector<Position>& path, Position& p,
                                           const std::vector<std::uint8_t>& x) {
    const std::uint64_t b = p.vcn;
    if (path.empty()) throw fe_corrupt;
    const std::uint64_t n = NewBuffer();
    try {
        std::uint8_t* bnode = Node(b);
        const std::uint32_t half = Get32(bnode + kNodeAllocated) / 2;
        std::uint32_t offset = Get32(bnode + kNodeFirst);
        std::uint32_t previous = 0;
        bool has_previous = false;
        for (;;) {
            CheckEntry(b, offset);
            const std::uint8_t* e = bnode + offset;
            // Picks the first entry that reaches half of the allocated bytes. If that is the end
            // entry, the one before it is used, as an end entry cannot move up.
            if (offset + ELen(e) >= half || IsEnd(e)) break;
            previous = offset;
            has_previous = true;
            offset += ELen(e);
        }
        if (IsEnd(bnode + offset)) {
            if (!has_previous) throw fe_corrupt;
            offset = previous;
        }
        const std::uint32_t m = offset;
        const std::uint8_t* me = bnode + m;
        const std::uint32_t after = m + ELen(me);
        CheckEntry(b, after);
        const bool m_sub = HasSub(me);
        const std::uint64_t m_vcn = m_sub ? ESub(me) : 0;
        // Copied before the new end entry overwrites it. In the parent it leads to b, which now
        // holds only names before it; a leaf entry has to grow by 8 bytes for that VCN.
        std::vector<std::uint8_t> u(me, me + ELen(me));
        if (!m_sub) {
            u.resize(u.size() + 8, 0);
            Put16(u.data() + kEntryLength, static_cast<std::uint16_t>(u.size()));
            Put32(u.data() + kEntryFlags, EFlags(u.data()) | kEntrySubNode);
        }
        Put64(u.data() + u.size() - 8, b);

        const std::uint32_t blength = Get32(bnode + kNodeLength);
        std::uint8_t* nnode = Node(n);
        const std::uint32_t nfirst = Get32(nnode + kNodeFirst);
        const std::uint32_t moved = blength - after;
        if (std::uint64_t{nfirst} + moved > Get32(nnode + kNodeAllocated)) throw fe_corrupt;
        std::memcpy(nnode + nfirst, bnode + after, moved);
        Put32(nnode + kNodeLength, nfirst + moved);
        Put32(nnode + kNodeFlags, Get32(bnode + kNodeFlags));

        // The names under m lie between the last entry left in b and m, so m's old child becomes
        // the child of b's new end entry.
        const std::vector<std::uint8_t> end = EndEntry(m_sub, m_vcn);
        // Fits over m, whose checked length is at least 16, or 24 with a child.
        std::memcpy(bnode + m, end.data(), end.size());
        Put32(bnode + kNodeLength, m + static_cast<std::uint32_t>(end.size()));

        std::uint8_t* parent = EntryAt(path.back());
        // The parent entry sorts after everything in n, so it now leads there. This changes memory
        // only; the parent is written when the middle entry is inserted into it.
        Put64(parent + ELen(parent) - 8, n);

        // A position at or before m belongs in b, in front of its new end entry if it was m's own.
        // Others shift by the distance the entries moved. InsertIntoNode writes the node that
        // takes x, and the other one is written here.
        if (p.entry < after) {
            InsertIntoNode(p, x);
            WriteBuffer(n);
        } else {
            InsertIntoNode(Position{n, nfirst + (p.entry - after), false}, x);
            WriteBuffer(b);
        }
        p = path.back();
        path.pop_back();
        return u;
    } catch (...) {
        FreeBuffer(n);
        throw;
    }
}

std::unique_ptr<Index::Cursor> Index::Insert(const std::uint8_t* entry) {
    std::unique_ptr<Cursor> cursor;
    try {
        cursor = std::make_unique<Cursor>(*this);
    } catch (const std::bad_alloc&) {
        throw fe_no_memory;
    }
    // The name and, further down, the entry are copied before the tree changes, so `entry` may
    // point into one of its nodes. It must have no child, since it goes into a leaf.
    const std::u16string name(KeyName(entry + kEntryKey, EKeyLen(entry)));
    if (Search(*cursor, name)) throw fe_exists;
    ++generation_;
    std::vector<Position> path = cursor->path;
    Position p = cursor->position;
    InsertUp(path, p, std::vector<std::uint8_t>(entry, entry + ELen(entry)));
    // Splits may have moved the entry and its ancestors, so the cursor's path is found anew.
    if (!Search(*cursor, name)) throw fe_corrupt;
    return cursor;
}

void Index::InsertUp(std::vector<Position>& path, Position p, std::vector<std::uint8_t> x) {
    while (!x.empty()) x = InsertAt(path, p, std::move(x));
}

// Takes out the entry alone. If it has a child, the caller must have dealt with that VCN first, or
// the subtree is lost.
void Index::RemoveAt(const Position& position) {
    std::uint8_t* node = Node(position.vcn);
    std::uint8_t* e = node + position.entry;
    const std::uint32_t elen = ELen(e);
    const std::uint32_t length = Get32(node + kNodeLength);
    std::memmove(e, e + elen, length - position.entry - elen);
    Put32(node + kNodeLength, length - elen);
    if (position.vcn != kRootVcn) {
        WriteBuffer(position.vcn);
        return;
    }
    // The root has no slack: allocated size, length and value shrink together.
    Put32(node + kNodeAllocated, length - elen);
    std::vector<std::uint8_t> value(root_.begin(), root_.begin() + kRootHeader + (length - elen));
    WriteRoot(value, true);
}

// Frees the node at position if only its end entry is left, and goes up while parents become empty
// too. The result is null, or an entry that has lost its child; the caller must take it out and
// insert it again as a leaf entry, because an inner node allows no entry without a child.
Index::Position Index::ReleaseEmptyNodes(std::vector<Position>& path, Position position) {
    for (;;) {
        std::uint8_t* node = Node(position.vcn);
        if (!IsEnd(node + Get32(node + kNodeFirst)) || position.vcn == kRootVcn) return Position{};
        FreeBuffer(position.vcn);
        if (path.empty()) throw fe_corrupt;
        position = path.back();
        path.pop_back();
        std::uint8_t* pnode = Node(position.vcn);
        std::uint8_t* e = pnode + position.entry;
        if (!IsEnd(e)) return position;
        const std::uint32_t first = Get32(pnode + kNodeFirst);
        // The end entry has lost its child and takes over that of the entry before it. With A to
        // 1, B to 2 and the end to 3, freeing 3 gives the end child 2 and returns B.
        if (position.entry != first) {
            std::uint32_t offset = first;
            std::uint32_t previous = first;
            while (offset < position.entry) {
                CheckEntry(position.vcn, offset);
                previous = offset;
                offset += ELen(pnode + offset);
            }
            if (offset != position.entry || !HasSub(pnode + previous)) throw fe_corrupt;
            Put64(e + ELen(e) - 8, ESub(pnode + previous));
            WriteNode(position.vcn);
            return Position{position.vcn, previous, false};
        }
        // The root's only entry has lost its child, so no names remain and the index starts again
        // as an empty root.
        if (position.vcn == kRootVcn) {
            ResetRoot();
            return Position{};
        }
    }
}

// A leaf entry is simply taken out. An entry D of an inner node is replaced by its predecessor,
// taken from a leaf below, so that D's child keeps a parent. Nodes emptied on the way are
// released, and an entry left without a child is inserted again at the end.
void Index::Remove(std::unique_ptr<Cursor> cursor) {
    if (!cursor || cursor->position.null) throw fe_invalid;
    ++generation_;
    const Position d = cursor->position;
    const std::vector<Position> d_path = cursor->path;
    const bool d_sub = HasSub(EntryAt(d));
    std::vector<std::uint8_t> r;
    Position emptied = d;
    std::vector<Position> path = d_path;
    if (d_sub) {
        // The predecessor: the last entry of the rightmost leaf below D.
        Cursor walk(*this);
        walk.path = d_path;
        walk.position = Child(d, walk.path);
        walk.path.push_back(d);
        // Step runs along each node to its end entry and down through it, which leads to the
        // rightmost leaf.
        while (HasSub(EntryAt(walk.position)))
            if (!Step(walk)) throw fe_corrupt;
        Position q = walk.position;
        Position previous{};
        while (!IsEnd(EntryAt(q))) {
            previous = q;
            q.entry += ELen(EntryAt(q));
            CheckEntry(q.vcn, q.entry);
        }
        if (previous.null) throw fe_corrupt;
        const std::uint8_t* qe = EntryAt(previous);
        r.assign(qe, qe + ELen(qe));
        emptied = previous;
        path = walk.path;
    }
    RemoveAt(emptied);
    Position t{};
    if (emptied.vcn != kRootVcn) t = ReleaseEmptyNodes(path, emptied);
    if (d_sub) {
        const std::uint8_t* de = EntryAt(d);
        const std::uint64_t v = ESub(de);
        // The whole subtree below D has been freed, so its VCN must not be used again. The
        // predecessor then has no child to take over and goes back in as a leaf entry through
        // Insert.
        const bool t_is_d = !t.null && t.vcn == d.vcn && t.entry == d.entry;
        RemoveAt(d);
        if (t_is_d) {
            t = Position{};
        } else {
            r.resize(r.size() + 8, 0);
            Put16(r.data() + kEntryLength, static_cast<std::uint16_t>(r.size()));
            Put32(r.data() + kEntryFlags, EFlags(r.data()) | kEntrySubNode);
            Put64(r.data() + r.size() - 8, v);
            std::vector<Position> up = d_path;
            // The predecessor goes in where D was, with D's child attached. Splits from here only
            // go upward, so t, which lies below D, stays valid.
            InsertUp(up, d, std::move(r));
            // Emptied because r now serves for the entry at t, and the last line inserts whatever
            // it holds.
            r.clear();
        }
    }
    if (!t.null) {
        const std::uint8_t* te = EntryAt(t);
        // Drops the trailing 8-byte VCN of the freed child; the flag and length are corrected to
        // match before Insert sends the entry to a leaf.
        r.assign(te, te + ELen(te) - 8);
        Put16(r.data() + kEntryLength, static_cast<std::uint16_t>(r.size()));
        Put32(r.data() + kEntryFlags, EFlags(r.data()) & ~kEntrySubNode);
        RemoveAt(t);
    }
    if (!r.empty()) Insert(r.data());
}

// Overwrites the key in place, leaving the entry's reference, flags and child alone. Equal key
// lengths keep the offsets valid. The names are not compared, so the caller must pass a key that
// sorts in the same place, or searches will miss it.
void Index::ReplaceKey(Cursor& cursor, const std::uint8_t* entry) {
    if (cursor.position.null) throw fe_invalid;
    std::uint8_t* e = EntryAt(cursor.position);
    if (EKeyLen(e) != EKeyLen(entry) || IsEnd(e)) throw fe_invalid;
    std::memcpy(e + kEntryKey, entry + kEntryKey, EKeyLen(e));
    WriteNode(cursor.position.vcn);
}

}  // namespace ntfs
