/*
 * Represents one entry of a folder by two opened folders, the one that holds it and, where the
 * entry can itself be opened, its own, beside a name, a kind and an identifier. Items start from a
 * listing, an identifier, a bare name or a folder; what is still unknown is read by
 * loadAttributes() when a getter first needs it. That happens inside const methods, so flags_
 * records what was loaded, failed or refused. Links are followed through resolveLink(), which
 * keeps its result. The iterator at the end opens an item's container and can turn a valid
 * position into a new item.
 */
#include "views/file_browser_item.h"

#include <utility>

#include "runtime/file_name_codec.h"
#include "views/prompt_guard.h"

FX_CLASS_RECORD(FXQFileBrowserItem, FXQBrowserItem, nullptr, 0)

namespace {

// A new reference to the same folder, or none.
std::unique_ptr<i_dir> same_folder(i_dir* folder) {
    if (!folder) return nullptr;
    // Opening "." gives the item a folder object of its own, independent of the caller's. A
    // failure is cleared on the source folder, or a later take_file_error() on it would report it
    // for another call.
    std::unique_ptr<i_dir> copy(folder->open_dir(u"."));
    if (!copy) folder->clear_error();
    return copy;
}

// The error the object carries, cleared: each error is read once.
file_error take_file_error(file_object* object) {
    const file_error error = object->error();
    object->clear_error();
    return error;
}

// Both tests lean on the order of the kind numbers: ft_symlink and the number after it are links,
// and whatever lies above them is a container. A new kind has to be numbered on the right side of
// them.
constexpr bool is_container_kind(int32_t kind) { return kind > ft_symlink + 1; }
constexpr bool is_link_kind(int32_t kind) { return kind == ft_symlink || kind == ft_symlink + 1; }

std::u16string upper_copy(const std::u16string& text) {
    std::u16string out = text;
    upper_case_ustring(out);
    return out;
}

}  // namespace

FXQFileBrowserItem::FXQFileBrowserItem() = default;

FXQFileBrowserItem::FXQFileBrowserItem(i_dir* folder, i_dir::iterator* entry)
    : kind_(entry ? entry->type() : KIND_UNREAD), holder_(same_folder(folder)), flags_(FLAG_LOADED) {
    if (!entry) return;
    if (const char16_t* name = entry->name()) name_ = name;
    identifier_.reset(entry->identifier());
    // A link is not opened here; its target is looked up only when resolveLink() is called.
    if (!is_link_kind(kind_) && is_container_kind(kind_)) takeContainerFrom(folder, entry);
    if (entry->is_hidden()) flags_ |= FLAG_HIDDEN;
}

// Only the name is stored, and the kind is read on demand. With missing set, FLAG_LOAD_FAILED
// keeps the getters from looking the name up until refresh() clears it. An error still pending on
// the folder is consumed here, and a cancelled one marks the item as refused too.
FXQFileBrowserItem::FXQFileBrowserItem(i_dir* folder, const char16_t* name, bool missing)
    : holder_(same_folder(folder)), flags_(missing ? uint32_t{FLAG_LOAD_FAILED} : 0u) {
    if (name) name_ = name;
    if (folder && take_file_error(folder) == fe_cancelled) flags_ |= FLAG_LOAD_FAILED | FLAG_ACCESS_REFUSED;
}

FXQFileBrowserItem::FXQFileBrowserItem(i_dir* folder, const i_dir::identifier* id) : holder_(same_folder(folder)) {
    if (!folder || !id) return;
    std::unique_ptr<i_dir::iterator> entry;
    {
        FXQPromptGuard quiet;
        entry.reset(folder->find(id));
        folder->clear_error();
    }
    // An identifier that is not found leaves an item with nothing but its holder, not marked as
    // loaded.
    if (!entry) return;
    kind_ = entry->type();
    if (const char16_t* name = entry->name()) name_ = name;
    // The caller keeps its identifier, so the item owns a clone.
    identifier_.reset(id->clone());
    if (!is_link_kind(kind_) && is_container_kind(kind_)) takeContainerFrom(folder, entry.get());
    if (entry->is_hidden()) flags_ |= FLAG_HIDDEN;
    flags_ |= FLAG_LOADED;
}

// Makes the item for a folder itself rather than for an entry in it: the container is the folder
// and the holder its parent. The holder stays null if ".." cannot be opened, and loadAttributes()
// then asks the container about itself.
FXQFileBrowserItem::FXQFileBrowserItem(i_dir* folder) : kind_(ft_directory) {
    if (!folder) return;
    container_ = same_folder(folder);
    holder_.reset(folder->open_dir(u".."));
    folder->clear_error();
    std::unique_ptr<i_dir::iterator> self(folder->self());
    folder->clear_error();
    if (!self) return;
    kind_ = self->type();
    if (const char16_t* name = self->name()) name_ = name;
    identifier_.reset(self->identifier());
    if (is_container_kind(kind_) && self->is_root()) flags_ |= FLAG_VOLUME_ROOT;
    flags_ |= FLAG_LOADED;
}

// A deep copy: folders are reopened, the identifier is cloned, and link target and details are
// duplicated, so neither item depends on the other. Reopening can fail, which leaves a container
// kind with a null container_; getFileObject() therefore tests both.
FXQFileBrowserItem::FXQFileBrowserItem(const FXQFileBrowserItem& other)
    : FXQBrowserItem(other),
      kind_(other.kind_),
      holder_(same_folder(other.holder_.get())),
      container_(same_folder(other.container_.get())),
      name_(other.name_),
      flags_(other.flags_),
      identifier_(other.identifier_ ? other.identifier_->clone() : nullptr),
      link_target_(other.link_target_ ? new FXQFileBrowserItem(*other.link_target_) : nullptr),
      details_(other.details_ ? std::make_unique<details>(*other.details_) : nullptr) {}

FXQFileBrowserItem::~FXQFileBrowserItem() = default;

void FXQFileBrowserItem::takeContainerFrom(i_dir* folder, i_dir::iterator* entry) const {
    if (entry->is_root()) flags_ |= FLAG_VOLUME_ROOT;
    container_.reset(folder ? folder->open_dir(entry) : nullptr);
    // Listed but not openable: shown and sorted as a plain file.
    if (!container_) {
        if (folder) folder->clear_error();
        kind_ = ft_regular;
    }
}

// Reads kind, identifier and flags afresh, and opens the container again. On failure the old kind
// and identifier stay and FLAG_LOADED is not cleared, which is why refresh() clears its flags
// before calling.
bool FXQFileBrowserItem::loadAttributes() const {
    std::unique_ptr<i_dir::iterator> entry;
    file_error error = fe_none;
    {
        FXQPromptGuard quiet;
        i_dir* asked = nullptr;
        if (holder_) {
            asked = holder_.get();
            // The identifier is preferred to the name where there is one.
            entry.reset(identifier_ ? holder_->find(identifier_.get()) : holder_->find(name_.c_str()));
        } else if (container_) {
            asked = container_.get();
            entry.reset(container_->self());
        } else {
            return false;
        }
        error = take_file_error(asked);
    }
    if (!entry) {
        // A cancelled look-up is not marked as failed, so exists() or getIdentifier() may ask
        // again, while FLAG_LOAD_FAILED stops them from repeating a look-up that found nothing.
        flags_ |= error == fe_cancelled ? FLAG_ACCESS_REFUSED : FLAG_LOAD_FAILED;
        return false;
    }
    kind_ = entry->type();
    identifier_.reset(entry->identifier());
    if (kind_ >= ft_directory) {
        if (entry->is_root()) flags_ |= FLAG_VOLUME_ROOT;
        // Without a holder the entry came from container_ itself, which is already open and is
        // kept.
        if (holder_) {
            container_.reset(holder_->open_dir(entry.get()));
            if (!container_) {
                holder_->clear_error();
                kind_ = ft_regular;
            }
        }
    }
    if (entry->is_hidden()) flags_ |= FLAG_HIDDEN;
    flags_ = (flags_ & ~(FLAG_LOADED | FLAG_LOAD_FAILED | FLAG_ACCESS_REFUSED)) | FLAG_LOADED;
    return true;
}

// Returns the item itself for anything but a link, the target for a link, and null for a link that
// leads nowhere. It goes one step only: the target may be a link too, and callers such as
// getFileKind() and exists() go on by calling themselves on it.
const FXQFileBrowserItem* FXQFileBrowserItem::resolveLink() const {
    if (!is_link_kind(kind_)) return this;
    if (link_target_) return link_target_.get();
    if (flags_ & FLAG_LINK_TRIED) return nullptr;
    // Set before the attempt, so that a broken link is looked up once and not on each call.
    flags_ |= FLAG_LINK_TRIED;
    if (!holder_ || !identifier_) return nullptr;
    FXQPromptGuard quiet;
    std::unique_ptr<i_dir::iterator> entry(holder_->find(identifier_.get()));
    holder_->clear_error();
    if (!entry) return nullptr;
    const i_dir::iterator::target target = entry->link_target();
    std::unique_ptr<i_dir> folder(target.dir);
    std::unique_ptr<i_dir::identifier> id(target.id);
    if (!folder || !id) return nullptr;
    std::unique_ptr<i_dir::iterator> found(folder->find(id.get()));
    folder->clear_error();
    if (!found) return nullptr;
    // The new item opens its own copy of the folder, so folder and found may go at the end of this
    // method.
    link_target_ = std::make_unique<FXQFileBrowserItem>(folder.get(), found.get());
    return link_target_.get();
}

FXWString FXQFileBrowserItem::getName() const {
    const FXQFileBrowserItem* target = resolveLink();
    if (!target) return FXWString();
    return FXWString(target->name_.c_str());
}

FXWString FXQFileBrowserItem::getPath() const {
    const FXQFileBrowserItem* target = resolveLink();
    if (!target) return FXWString();
    if (is_container_kind(target->kind_) && target->container_)
        return FXWString(target->container_->path() ? target->container_->path() : u"");
    if (!target->holder_) return FXWString(target->name_.c_str());
    const char16_t* folder = target->holder_->path();
    FXWString path(folder ? folder : u"");
    // Nothing is put between the two parts, so the holder's path has to end in its own separator.
    path.append(FXWString(target->name_.c_str()));
    return path;
}

// Two items are the same if their containers are the same folder. Failing that, they must share a
// holder, or both have none, before identifiers or names count, since an identifier is compared
// only within one folder here.
bool FXQFileBrowserItem::sameEntry(const FXQFileBrowserItem* other) const {
    if (!other) return false;
    if (container_ && other->container_ && container_->compare_dir(other->container_.get()) == 0) return true;
    if (holder_) {
        if (!other->holder_ || holder_->compare_dir(other->holder_.get()) != 0) return false;
        if (identifier_ && other->identifier_)
            return holder_->compare_identifiers(identifier_.get(), other->identifier_.get()) == 0;
    } else if (other->holder_) {
        return false;
    }
    // Without two identifiers the names decide, regardless of case: "Readme" and "README" in one
    // folder are the same entry.
    return upper_copy(name_) == upper_copy(other->name_);
}

bool FXQFileBrowserItem::equals(const FXQBrowserItem* other) const {
    return sameEntry(dynamic_cast<const FXQFileBrowserItem*>(other));
}

uint32_t FXQFileBrowserItem::relation(const FXQBrowserItem* other_item) const {
    const auto* other = dynamic_cast<const FXQFileBrowserItem*>(other_item);
    if (!other) return RELATION_NONE;
    if (container_) {
        i_dir* theirs = other->getFileObject();
        if (!theirs) return RELATION_NONE;
        switch (container_->compare_dir(theirs)) {
        case 0:
            // A file answers getFileObject() with its holder, so a 0 for an item without a
            // container means a file directly in this folder: folder "a" against file "a/x" gives
            // RELATION_CONTAINS.
            return other->container_ ? RELATION_SAME : RELATION_CONTAINS;
        case 1:
            return RELATION_CONTAINS;
        default:
            return RELATION_NONE;
        }
    }
    if (other->container_) return RELATION_NONE;
    if (identifier_ && other->identifier_ && holder_)
        return holder_->compare_identifiers(identifier_.get(), other->identifier_.get()) == 0 ? RELATION_SAME
                                                                                                 : RELATION_NONE;
    return sameEntry(other) ? RELATION_SAME : RELATION_NONE;
}

FXQBrowserItem* FXQFileBrowserItem::clone() const { return new FXQFileBrowserItem(*this); }

// An item made from a name reads its kind first: a folder named by its
// path is a container too.
bool FXQFileBrowserItem::isContainer() const {
    if (kind_ == KIND_UNREAD && !(flags_ & FLAG_LOAD_FAILED)) loadAttributes();
    return is_container_kind(kind_);
}

bool FXQFileBrowserItem::isSeparatorChar(char16_t c) const {
    i_dir* folder = getTargetFileObject();
    return folder && folder->is_separator(c);
}

// The flag outlasts a container that could not be opened and was turned into ft_regular, so the
// kind is tested as well.
bool FXQFileBrowserItem::isVolumeRoot() const { return is_container_kind(kind_) && (flags_ & FLAG_VOLUME_ROOT); }

void FXQFileBrowserItem::refresh() {
    details_.reset();
    // With the identifier gone, loadAttributes() looks in the holder by name and finds whatever
    // bears that name now, even if the file was replaced.
    identifier_.reset();
    flags_ &= ~(FLAG_LOADED | FLAG_LOAD_FAILED | FLAG_ACCESS_REFUSED);
    loadAttributes();
}

// The item keeps ownership of the returned folder. A later loadAttributes() may replace
// container_, so the pointer must not be held across a refresh().
i_dir* FXQFileBrowserItem::getFileObject() const {
    if (is_container_kind(kind_) && container_) return container_.get();
    return holder_.get();
}

i_dir* FXQFileBrowserItem::getTargetFileObject() const {
    const FXQFileBrowserItem* target = resolveLink();
    return target ? target->getFileObject() : nullptr;
}

i_dir* FXQFileBrowserItem::getTargetHolder() const {
    const FXQFileBrowserItem* target = resolveLink();
    return target ? target->holder_.get() : nullptr;
}

int32_t FXQFileBrowserItem::getFileKind() const {
    if (kind_ == KIND_UNREAD && !(flags_ & FLAG_LOAD_FAILED)) loadAttributes();
    if (!is_link_kind(kind_)) return kind_;
    const FXQFileBrowserItem* target = resolveLink();
    // A link that leads nowhere counts as a plain file.
    return target ? target->getFileKind() : ft_regular;
}

// A link already read and leading nowhere gives null from resolveLink(), which keeps the
// ft_regular that getFileKind() answers for it from passing.
bool FXQFileBrowserItem::isRegularFile() const { return resolveLink() && getFileKind() == ft_regular; }

bool FXQFileBrowserItem::isDirectory() const { return resolveLink() && getFileKind() == ft_directory; }

bool FXQFileBrowserItem::targetIsContainer() const { return resolveLink() && is_container_kind(getFileKind()); }

// The result keeps its dot: "a.tar.gz" gives ".gz", "notes" gives ".", and ".profile" gives an
// empty text. loadDetails() relies on these forms.
FXWString FXQFileBrowserItem::getExtension() const {
    const FXQFileBrowserItem* target = resolveLink();
    if (!target) return FXWString();
    if (target != this) return target->getExtension();
    const size_t dot = name_.rfind(u'.');
    if (dot == std::u16string::npos) return FXWString(u".");
    if (dot == 0) return FXWString();
    return FXWString(name_.c_str() + dot);
}

bool FXQFileBrowserItem::exists() const {
    if (is_link_kind(kind_)) {
        const FXQFileBrowserItem* target = resolveLink();
        if (!target) return false;
        if (target != this) return target->exists();
    }
    // A loaded item is not checked against the disk again; call refresh() first where the present
    // state matters, as checkTarget() does.
    if (flags_ & FLAG_LOADED) return true;
    if (!(flags_ & FLAG_LOAD_FAILED)) loadAttributes();
    return (flags_ & FLAG_LOADED) != 0;
}

const i_dir::identifier* FXQFileBrowserItem::getIdentifier() const {
    if (!identifier_ && !(flags_ & FLAG_LOAD_FAILED)) loadAttributes();
    return identifier_.get();
}

void FXQFileBrowserItem::setAccessRefused(bool refused) {
    if (refused)
        flags_ |= FLAG_ACCESS_REFUSED;
    else
        flags_ &= ~FLAG_ACCESS_REFUSED;
}

int32_t FXQFileBrowserItem::getDriveType() const {
    i_dir* folder = getTargetFileObject();
    if (!folder) return ft_drive;
    const int32_t type = folder->type();
    folder->clear_error();
    return type;
}

bool FXQFileBrowserItem::isRemovableDrive() const {
    const int32_t type = getDriveType();
    return type == ft_floppy || type == ft_removable || type == ft_cdrom || type == ft_cdrom + 1 ||
           type == ft_cdrom + 2;
}

bool FXQFileBrowserItem::isCdDrive() const {
    const int32_t type = getDriveType();
    return type == ft_cdrom || type == ft_cdrom + 1;
}

bool FXQFileBrowserItem::isDriveType14() const { return getDriveType() == ft_cdrom + 2; }

// The caller owns the result. Null with fe_none means there is no container or access was refused
// earlier; otherwise *error tells why the listing failed. The error pointer may be null.
i_dir::iterator* FXQFileBrowserItem::createChildIterator(file_error* error) const {
    if (error) *error = fe_none;
    if (!container_ || (flags_ & FLAG_ACCESS_REFUSED)) return nullptr;
    i_dir::iterator* entries = container_->iterate();
    if (entries) return entries;
    const file_error failure = take_file_error(container_.get());
    // Remembered so that the folder is not asked again until the flag is cleared, by
    // setAccessRefused(false) or a successful load.
    if (failure == fe_cancelled) flags_ |= FLAG_ACCESS_REFUSED;
    if (error) *error = failure;
    return nullptr;
}

// Uses the item's own holder and name, so a link is not followed. The writable folder is destroyed
// on return, and the file handed back has to work without it.
rio_file* FXQFileBrowserItem::openForUpdate() const {
    if (!holder_) return nullptr;
    std::unique_ptr<rio_dir> writable(holder_->clone_writable());
    if (!writable) return nullptr;
    return writable->open_read_write(name_.c_str());
}

o_file* FXQFileBrowserItem::createForWriting() const {
    if (!holder_) return nullptr;
    std::unique_ptr<rio_dir> writable(holder_->clone_writable());
    if (!writable) return nullptr;
    return writable->create_file(name_.c_str());
}

// ---- the iterator

FXQFileBrowserIterator::FXQFileBrowserIterator(const FXQBrowserItem* start, const FXQBrowser::registry* entries,
                                               uint32_t flags)
    : FXQBrowserIterator(start, entries), flags_(flags) {}

FXQFileBrowserIterator::~FXQFileBrowserIterator() = default;

// The first call opens the listing, which already stands on its first entry; later calls advance
// it. If opening failed, started_ prevents another attempt and listError_ keeps the reason.
void FXQFileBrowserIterator::step() {
    if (entries_) {
        entries_->next();
        return;
    }
    if (started_) return;
    started_ = true;
    if (const auto* start = dynamic_cast<const FXQFileBrowserItem*>(getParent()))
        entries_.reset(start->createChildIterator(&listError_));
}

void FXQFileBrowserIterator::next() {
    // The guard covers only the step on the file system and is gone before the base class moves
    // on.
    if (flags_ & FLAG_QUIET) {
        FXQPromptGuard quiet;
        step();
    } else {
        step();
    }
    FXQBrowserIterator::next();
}

// An empty folder counts as success, since its listing opened and merely reached fe_end. Call it
// once on a fresh iterator: a second call would advance.
bool FXQFileBrowserIterator::first() {
    next();
    return entries_ && (entries_->error() == fe_none || entries_->error() == fe_end);
}

std::unique_ptr<FXQBrowserItem> FXQFileBrowserIterator::makeCurrentItem() {
    if (!isPositionValid()) return FXQBrowserIterator::makeCurrentItem();
    const auto* start = dynamic_cast<const FXQFileBrowserItem*>(getParent());
    auto item = std::make_unique<FXQFileBrowserItem>(start ? start->getTargetFileObject() : nullptr,
                                                     entries_.get());
    if (start) item->registration = start->registration;
    return item;
}

bool FXQFileBrowserIterator::isPositionValid() { return entries_ && entries_->error() == fe_none; }
