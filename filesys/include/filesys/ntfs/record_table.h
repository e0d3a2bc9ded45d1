#pragma once
// The driver's table of open record objects, and holders that give a record
// or an attribute back when they go.
#include <cstdint>
#include <map>
#include <memory>

#include "filesys/ntfs/attribute.h"
#include "filesys/ntfs/base_file_record.h"

namespace ntfs {

class NTFSDriver;

class FileRecordTable {
public:
    explicit FileRecordTable(NTFSDriver& driver) : driver_(driver) {}
    FileRecordTable(const FileRecordTable&) = delete;
    FileRecordTable& operator=(const FileRecordTable&) = delete;
    ~FileRecordTable();

    // The live record object, one use counted. Record 0 is the MFT's own
    // object, which the table does not count.
    BaseFileRecord* OpenRecord(std::uint64_t number);
    BaseFileRecord* CreateRecord(FileReference& out);
    void CloseRecord(BaseFileRecord* record);

private:
    struct Entry {
        std::uint32_t use = 0;
        std::unique_ptr<BaseFileRecordImpl> record;
    };

    NTFSDriver& driver_;
    std::map<std::uint64_t, Entry> open_;
};

class FileRecordRef {
public:
    FileRecordRef() = default;
    // Owned: closed through the record table when the holder goes.
    FileRecordRef(NTFSDriver& driver, BaseFileRecord* record) : record_(record), driver_(&driver), owned_(true) {}
    // Not owned.
    explicit FileRecordRef(BaseFileRecord* record) : record_(record) {}
    FileRecordRef(const FileRecordRef&) = delete;
    FileRecordRef& operator=(const FileRecordRef&) = delete;
    FileRecordRef(FileRecordRef&& other) noexcept
        : record_(other.record_), driver_(other.driver_), owned_(other.owned_) {
        other.record_ = nullptr;
        other.owned_ = false;
    }
    FileRecordRef& operator=(FileRecordRef&& other) {
        if (this != &other) {
            reset();
            record_ = other.record_;
            driver_ = other.driver_;
            owned_ = other.owned_;
            other.record_ = nullptr;
            other.owned_ = false;
        }
        return *this;
    }
    ~FileRecordRef() { reset(); }

    void reset();
    BaseFileRecord* get() const { return record_; }
    BaseFileRecord* operator->() const { return record_; }
    BaseFileRecord& operator*() const { return *record_; }
    explicit operator bool() const { return record_ != nullptr; }

private:
    BaseFileRecord* record_ = nullptr;
    NTFSDriver* driver_ = nullptr;
    bool owned_ = false;
};

class AttributeRef {
public:
    AttributeRef() = default;
    // Owned: released through the record when the holder goes.
    AttributeRef(BaseFileRecord& record, Attribute* attribute) : attribute_(attribute), record_(&record) {}
    AttributeRef(const AttributeRef&) = delete;
    AttributeRef& operator=(const AttributeRef&) = delete;
    AttributeRef(AttributeRef&& other) noexcept : attribute_(other.attribute_), record_(other.record_) {
        other.attribute_ = nullptr;
    }
    AttributeRef& operator=(AttributeRef&& other) {
        if (this != &other) {
            reset();
            attribute_ = other.attribute_;
            record_ = other.record_;
            other.attribute_ = nullptr;
        }
        return *this;
    }
    ~AttributeRef() { reset(); }

    void reset();
    // Hands the use over to the caller.
    Attribute* release() {
        Attribute* attribute = attribute_;
        attribute_ = nullptr;
        return attribute;
    }
    Attribute* get() const { return attribute_; }
    Attribute* operator->() const { return attribute_; }
    explicit operator bool() const { return attribute_ != nullptr; }

private:
    Attribute* attribute_ = nullptr;
    BaseFileRecord* record_ = nullptr;
};

}  // namespace ntfs
