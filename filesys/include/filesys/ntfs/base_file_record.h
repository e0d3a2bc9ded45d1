#pragma once
// A file's base FILE record as an object: finds, enumerates, creates,
// resizes and removes the attribute records inside it, hands out attribute
// objects and keeps them bound to their headers while records move, keeps
// the hard-link count with the file names, and deletes the file when its
// last name is gone and the object goes.
//
// Records whose attributes spread over extension records are read through
// their attribute list; such a record is not changed (fe_read_only), and a
// record that runs out of room gives fe_disk_full.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

    virtual bool IsLarge(const std::uint8_t* record, const std::uint8_t* header);

    std::uint64_t number() const { return number_; }
    std::uint8_t* bytes() const { return bytes_; }

protected:
    // Places a copy of the header in type and name order; answers where.
    std::uint8_t* InsertAttributeRecord(std::uint8_t* record, const std::uint8_t* header);
    void RemoveAttributeRecord(std::uint8_t* header);
    // Frees `needed` bytes in the record. Extension records are not made
    // here: fe_disk_full.
    virtual void MakeRoom(std::uint8_t* record, std::uint32_t needed);

private:
    struct OpenAttribute_ {
        std::uint32_t use = 0;
        bool delete_when_released = false;
        std::unique_ptr<Attribute> attribute;
    };

    // One entry of the attribute list.
    struct ListEntry {
        std::uint32_t type = 0;
        std::u16string name;
        std::uint64_t first_vcn = 0;
        std::uint64_t record = 0;
    };

    std::uint8_t* FindAttributeRecord(std::uint32_t type, std::uint64_t first_vcn, std::u16string_view name);
    std::uint8_t* FindIn(std::uint8_t* record, std::uint32_t type, std::uint64_t first_vcn, std::u16string_view name);
    Attribute* AttributeFor(std::uint8_t* header);
    OpenAttribute_* EntryOf(Attribute* attribute);
    // Reads the attribute list once (fe_corrupt when it is damaged).
    const std::vector<ListEntry>& List();
    // The cached bytes of an extension record of this file; fe_corrupt when
    // the record is not one.
    std::uint8_t* Extension(std::uint64_t number);
    // Every attribute record in list order.
    std::vector<std::uint8_t*> ListedHeaders();
    // Changes to a record with an attribute list are refused.
    void RefuseAttributeList();
    // Moves everything from `at` through the end marker by `delta` bytes,
    // keeping bytes in use and the open attributes' headers right.
    void MoveTail(std::uint8_t* record, std::uint32_t at, std::int64_t delta);
    void DeleteFile();

    NTFSDriver& driver_;
    std::uint64_t number_;
    std::uint8_t* bytes_;
    std::map<std::uint8_t*, OpenAttribute_> open_;
    std::vector<ListEntry> list_;
    bool list_loaded_ = false;
    std::map<std::uint64_t, std::uint8_t*> extensions_;
    bool live_ = false;
};

}  // namespace ntfs
