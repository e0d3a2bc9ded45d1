#pragma once
// A file's base FILE record as an object: finds, enumerates, creates,
// resizes and removes the attribute records inside it, hands out attribute
// objects and keeps them bound to their headers while records move, keeps
// the hard-link count with the file names, and deletes the file when its
// last name is gone and the object goes: only a record made here, or one
// whose last name was removed here. A count read as 0 from a damaged disk
// deletes nothing.
//
// A record that runs out of room converts or moves out a large attribute
// or moves the second half of its attribute records into an extension
// record; the attribute list then says where every attribute record lives.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "filesys/ntfs/attribute_list.h"
#include "filesys/ntfs/file_record.h"

namespace ntfs {

class Attribute;
class NTFSDriver;

class BaseFileRecord {
public:
    BaseFileRecord() = default;
    BaseFileRecord(const BaseFileRecord&) = delete;
    BaseFileRecord& operator=(const BaseFileRecord&) = delete;
    virtual ~BaseFileRecord() = default;

    // The attribute of that type, first VCN and name (case matters), one use
    // counted; none when there is none.
    virtual Attribute* OpenAttribute(std::uint32_t type, std::uint64_t first_vcn, std::u16string_view name) = 0;
    // The attribute after the given one (the first for none), or none.
    virtual Attribute* NextAttribute(Attribute* after) = 0;
    virtual Attribute* CreateAttribute(std::uint32_t type, std::u16string_view name, bool prefer_resident) = 0;
    // None when deleted (once its last user lets it go); with sole_user an
    // attribute someone else holds stays and is answered.
    virtual Attribute* DeleteAttribute(Attribute* attribute, bool sole_user) = 0;
    virtual void ReleaseAttribute(Attribute* attribute) = 0;
    virtual void Write() = 0;
    virtual void AddFileName(const std::uint8_t* value, std::uint16_t length) = 0;
    // Removes the $FILE_NAME of that value and its DOS or Win32 partner;
    // answers their names (the second empty without a partner).
    virtual std::pair<std::u16string, std::u16string> RemoveFileName(const std::uint8_t* value, std::size_t length) = 0;
    virtual void SetIndexFlag(std::u16string_view index_name, std::uint32_t expected_type) = 0;
    virtual FileReference GetReference() = 0;
    virtual std::uint32_t MaxAttributeLength() = 0;
    virtual BaseFileRecord* Acquire() = 0;
    virtual bool IsLargeAttribute(const std::uint8_t* header) = 0;
    // False when room had to be made instead (the caller tries again).
    virtual bool ResizeAttributeRecord(std::uint8_t* header, std::uint32_t new_length, bool make_room) = 0;
    virtual BaseFileRecord* PlaceInNewExtension(std::uint8_t** headers, std::size_t count) = 0;
    // True when the file's attributes are listed in an $ATTRIBUTE_LIST.
    virtual bool HasAttributeList() = 0;

    virtual NTFSDriver& driver() const = 0;
};

class BaseFileRecordImpl : public BaseFileRecord {
public:
    BaseFileRecordImpl(NTFSDriver& driver, std::uint64_t number, std::uint8_t* bytes);
    ~BaseFileRecordImpl() override;

    Attribute* OpenAttribute(std::uint32_t type, std::uint64_t first_vcn, std::u16string_view name) override;
    Attribute* NextAttribute(Attribute* after) override;
    Attribute* CreateAttribute(std::uint32_t type, std::u16string_view name, bool prefer_resident) override;
    Attribute* DeleteAttribute(Attribute* attribute, bool sole_user) override;
    void ReleaseAttribute(Attribute* attribute) override;
    void Write() override;
    void AddFileName(const std::uint8_t* value, std::uint16_t length) override;
    std::pair<std::u16string, std::u16string> RemoveFileName(const std::uint8_t* value, std::size_t length) override;
    void SetIndexFlag(std::u16string_view index_name, std::uint32_t expected_type) override;
    FileReference GetReference() override;
    std::uint32_t MaxAttributeLength() override;
    BaseFileRecord* Acquire() override;
    bool IsLargeAttribute(const std::uint8_t* header) override;
    bool ResizeAttributeRecord(std::uint8_t* header, std::uint32_t new_length, bool make_room) override;
    BaseFileRecord* PlaceInNewExtension(std::uint8_t** headers, std::size_t count) override;
    bool HasAttributeList() override;
    NTFSDriver& driver() const override { return driver_; }

    // Moves the attribute record out of the holding record into a new
    // extension record.
    virtual void MoveAttributeOut(std::uint8_t* record, std::uint8_t* header);
    // Moves the second half of the holding record into a new extension
    // record, so that `growing` (or an insertion) gains `needed` bytes.
    virtual void SplitTail(std::uint8_t* record, std::uint8_t* growing, std::uint32_t needed);
    virtual bool IsLarge(const std::uint8_t* record, const std::uint8_t* header);
    // A new extension record's cached bytes (initialised, in use) and its
    // reference.
    virtual std::uint8_t* AllocateExtensionRecord(FileReference& out);
    virtual void FreeExtensionRecord(FileReference reference);

    // A record this program made: closed without a name, it goes back to
    // the MFT.
    void MarkCreated() { unlinked_here_ = true; }

    std::uint64_t number() const { return number_; }
    std::uint8_t* bytes() const { return bytes_; }
    // The loaded extension records by number.
    const std::map<std::uint64_t, std::uint8_t*>& extensions() const { return extensions_; }

protected:
    struct OpenAttribute_ {
        std::uint32_t use = 0;
        bool delete_when_released = false;
        std::unique_ptr<Attribute> attribute;
    };
    using OpenNode = std::map<std::uint8_t*, OpenAttribute_>::node_type;

    // Places a copy of the header in type and name order into the holding
    // record, making room as needed; answers where.
    std::uint8_t* InsertAttributeRecord(std::uint8_t* record, const std::uint8_t* header);
    void RemoveAttributeRecord(std::uint8_t* header);
    // Frees room in the holding record for `needed` more bytes: converts or
    // moves out one large attribute, else splits the record.
    void MakeRoom(std::uint8_t* record, std::uint32_t needed, std::uint8_t* growing);
    void ConvertInPlace(std::uint8_t* record, std::uint8_t* header);
    // Copies the headers into one new extension record (ids from 0) and
    // answers their new addresses and the record's reference.
    std::vector<std::uint8_t*> MoveToNewExtension(const std::vector<const std::uint8_t*>& headers,
                                                  FileReference& placed);
    // The list in memory, loaded first when the base record has one; false
    // when the file has none.
    bool HasList();
    // The FILE record (base or loaded extension) whose bytes hold the
    // header; fe_corrupt when none does.
    std::uint8_t* HolderOf(const std::uint8_t* header) const;
    std::uint64_t NumberOf(const std::uint8_t* record) const;
    FileReference ReferenceOf(const std::uint8_t* record) const;
    // Moves everything from `at` through the end marker by `delta` bytes,
    // keeping bytes in use and the open attributes' headers right.
    void MoveTail(std::uint8_t* record, std::uint32_t at, std::int64_t delta);
    // Takes an attribute's open-object entry out of the map (empty node when
    // it is not open), and puts one back under a new header, rebinding it.
    OpenNode TakeOpen(std::uint8_t* header);
    void PutOpen(OpenNode node, std::uint8_t* header);
    std::uint8_t* FindIn(std::uint8_t* record, std::uint32_t type, std::uint64_t first_vcn, std::u16string_view name,
                         const std::uint16_t* id = nullptr);

    NTFSDriver& driver_;
    std::uint64_t number_;
    std::uint8_t* bytes_;
    std::map<std::uint8_t*, OpenAttribute_> open_;
    AttributeList list_;
    bool list_guard_ = false;
    std::map<std::uint64_t, std::uint8_t*> extensions_;
    bool live_ = false;
    // Made here, or its link count brought to 0 here: the only records
    // deleted when their object goes.
    bool unlinked_here_ = false;

private:
    friend class AttributeList;

    std::uint8_t* FindAttributeRecord(std::uint32_t type, std::uint64_t first_vcn, std::u16string_view name);
    Attribute* AttributeFor(std::uint8_t* header);
    OpenAttribute_* EntryOf(Attribute* attribute);
    // The cached bytes of an extension record of this file; fe_corrupt when
    // the record is not one.
    std::uint8_t* Extension(std::uint64_t number);
    // Every attribute record in list order.
    std::vector<std::uint8_t*> ListedHeaders();
    void DeleteFile();
};

// The MFT's own record: its $DATA splits after the clusters of records 0 to
// 15 instead of moving out, its first extension record is record 15, later
// ones the MFT's spare, and it never splits its tail.
class MftBaseFileRecordImpl : public BaseFileRecordImpl {
public:
    using BaseFileRecordImpl::BaseFileRecordImpl;

    void MoveAttributeOut(std::uint8_t* record, std::uint8_t* header) override;
    void SplitTail(std::uint8_t* record, std::uint8_t* growing, std::uint32_t needed) override;
    bool IsLarge(const std::uint8_t* record, const std::uint8_t* header) override;
    std::uint8_t* AllocateExtensionRecord(FileReference& out) override;
};

}  // namespace ntfs
