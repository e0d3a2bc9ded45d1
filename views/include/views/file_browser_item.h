#pragma once
// The file browser's item: one entry of the file object model (a file, a
// folder, a drive letter, the computer root, the network, a workgroup, a
// host or a share), and the iterator that lists a folder item's entries.
//
// An item keeps its own references to the folders it needs, so it stays
// usable after the folder it came from is gone. Attributes of an item made
// from a name are read on first use, once, until refresh; a link's target
// is resolved once. Reading happens with the file layer's prompts off.
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/dir.h"
#include "views/browser_iterator.h"
#include "views/browser_item.h"

class FXQFileBrowserItem : public FXQBrowserItem {
    FX_OBJECT_CLASS(FXQFileBrowserItem)

public:
    // Flag bits.
    enum : uint32_t {
        FLAG_VOLUME_ROOT = 0x01,
        FLAG_HIDDEN = 0x02,
        FLAG_LOADED = 0x04,
        FLAG_LOAD_FAILED = 0x08,
        FLAG_LINK_TRIED = 0x20,
        FLAG_ACCESS_REFUSED = 0x40,
        FLAG_OPENED_BY_NAME = 0x100,
    };
    // The kind of an item whose attributes are not read yet; other kinds
    // are the file layer's file_type values.
    static constexpr int32_t KIND_UNREAD = -1;

    // Texts the browser fills in for display.
    struct details {
        FXWString displayText;
        FXWString typeText;
        uint32_t words[2] = {0, 0};
    };

    // The class registry's form: an empty item with nothing loaded.
    FXQFileBrowserItem();
    // The entry an iterator of the folder stands on.
    FXQFileBrowserItem(i_dir* folder, i_dir::iterator* entry);
    // A named entry of the folder, read later; `missing` says the caller
    // knows it is not there.
    FXQFileBrowserItem(i_dir* folder, const char16_t* name, bool missing);
    // The folder's entry with that identifier, found now.
    FXQFileBrowserItem(i_dir* folder, const i_dir::identifier* id);
    // The folder itself.
    explicit FXQFileBrowserItem(i_dir* folder);
    FXQFileBrowserItem(const FXQFileBrowserItem& other);
    FXQFileBrowserItem& operator=(const FXQFileBrowserItem&) = delete;
    ~FXQFileBrowserItem() override;

    // Links give their target's name and path (empty when it is gone).
    FXWString getName() const override;
    FXWString getPath() const override;
    uint32_t relation(const FXQBrowserItem* other) const override;
    bool equals(const FXQBrowserItem* other) const override;
    FXQBrowserItem* clone() const override;
    bool isContainer() const override;
    // Whether the target's folder takes the character as a separator.
    bool isSeparatorChar(char16_t c) const;
    bool isVolumeRoot() const override;
    void refresh() override;
    // The link's target item (owned by this item), this item for
    // non-links, none when the link cannot be followed.
    const FXQFileBrowserItem* resolveLink() const;

    // ---- non-virtual operations

    // The container for folders, else the holder; not owned.
    i_dir* getFileObject() const;
    i_dir* getTargetFileObject() const;
    i_dir* getTargetHolder() const;
    // The kind after following links, the attributes read first when
    // needed; KIND_UNREAD when they cannot be read. (getKind of the base
    // stays its own: this one is signed.)
    int32_t getFileKind() const;
    // The stored kind, links not followed and nothing read.
    int32_t getStoredKind() const { return kind_; }
    // From the last "." to the end; "" for a leading-only dot; "." without
    // a dot.
    FXWString getExtension() const;
    bool exists() const;
    // After following links; false for a link that leads nowhere.
    bool isRegularFile() const;
    bool isDirectory() const;
    bool targetIsContainer() const;
    // Not owned; none when the file layer gives none.
    const i_dir::identifier* getIdentifier() const;
    // The entry's own name, links not followed.
    const std::u16string& getOwnName() const { return name_; }
    uint32_t getFlags() const { return flags_; }
    void setFlags(uint32_t flags) { flags_ = flags; }
    void setAccessRefused(bool refused);
    bool hasHolder() const { return holder_ != nullptr; }
    bool hasContainer() const { return container_ != nullptr; }
    i_dir* getHolder() const { return holder_.get(); }
    i_dir* getContainer() const { return container_.get(); }

    // The volume type of the target's folder (16 without one).
    int32_t getDriveType() const;
    // Floppy, removable disk, CD and the two further removable kinds.
    bool isRemovableDrive() const;
    bool isCdDrive() const;
    bool isDriveType14() const;

    // A new file-layer iterator over the container; none without one or
    // once access was refused. error (when given) gets the file layer's
    // error of a listing that failed, fe_none otherwise.
    i_dir::iterator* createChildIterator(file_error* error = nullptr) const;
    // The regular file opened through the holder's writable form.
    rio_file* openForUpdate() const;
    o_file* createForWriting() const;

    // The details record (none until the browser fills it).
    details* getDetails() const { return details_.get(); }
    void setDetails(std::unique_ptr<details> record) const { details_ = std::move(record); }

    // The equality rule of equals, on two file items.
    bool sameEntry(const FXQFileBrowserItem* other) const;

private:
    // Reads kind, identifier and container again; false when nothing was
    // found.
    bool loadAttributes() const;
    void takeContainerFrom(i_dir* folder, i_dir::iterator* entry) const;

    mutable int32_t kind_ = KIND_UNREAD;
    std::unique_ptr<i_dir> holder_;
    mutable std::unique_ptr<i_dir> container_;
    std::u16string name_;
    mutable uint32_t flags_ = 0;
    mutable std::unique_ptr<i_dir::identifier> identifier_;
    mutable std::unique_ptr<FXQFileBrowserItem> link_target_;
    mutable std::unique_ptr<details> details_;
};

// Lists the entries of a folder item, one FXQFileBrowserItem each, then
// the registry's entries under it.
class FXQFileBrowserIterator : public FXQBrowserIterator {
public:
    // Flag bit: step with the file layer's prompts off.
    static constexpr uint32_t FLAG_QUIET = 0x2;

    FXQFileBrowserIterator(const FXQBrowserItem* start, const FXQBrowser::registry* entries, uint32_t flags);
    ~FXQFileBrowserIterator() override;

    void next() override;
    bool first() override;
    std::unique_ptr<FXQBrowserItem> makeCurrentItem() override;
    bool isPositionValid() override;
    // The file layer's error when the folder could not be listed.
    int32_t listingError() const override { return listError_; }

private:
    void step();

    std::unique_ptr<i_dir::iterator> entries_;
    file_error listError_ = fe_none;
    uint32_t flags_;
    // Whether the listing was asked for (it may have failed).
    bool started_ = false;
};
