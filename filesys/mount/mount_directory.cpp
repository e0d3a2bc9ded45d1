// Directories of the computer tree: a path, resolved to a drive on each use.
#include "filesys/mount/mount_directory.h"

#include "runtime/string.h"

namespace {

// Directories of the computer tree that keep a path and look up its drive again for each
// operation, so that they are not tied to one handler between calls. Operations on a named entry
// split the path into parent and leaf through ByName, and those on the directory itself go through
// ByOwn. Both resolve a handler, open a temporary directory on the drive, forward the call and
// take over its error. Rename and some queries ask the handler directly, and the root is answered
// from the manager's letter table.
bool is_letter(char16_t c) { return c >= u'A' && c <= u'Z'; }

// "X:\" exactly, X upper case.
bool is_drive_root(const std::u16string& path)
{
    return path.size() == 3 && is_letter(path[0]) && path[1] == u':' && path[2] == u'\\';
}

// The letter of a name that is exactly a letter and ":", or 0.
char16_t letter_of_entry(const char16_t* name, bool either_case)
{
    // The tests run left to right, so a shorter name stops at its terminator before a later
    // character is read.
    if (name == nullptr || name[0] == 0 || name[1] != u':' || name[2] != 0)
        return 0;
    char16_t c = name[0];
    if (either_case && c >= u'a' && c <= u'z')
        c = static_cast<char16_t>(c - u'a' + u'A');
    return is_letter(c) ? c : 0;
}

void upper_ascii(std::u16string& text)
{
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
}

}  // namespace

// Turns a full path into a counted use of the drive and shortens the path to the part the drive
// understands. "C:\dir\" asks for index 2 and leaves "\dir\". When no handler is bound, the path
// stays as it was and the result is empty.
MountManager::HandlerUse MountManager::Directory::ResolveDrive(std::u16string& path)
{
    if (path.size() < 3 || !is_letter(path[0]) || path[1] != u':' || path[2] != u'\\')
        return {};
    MountManager* manager = MountManager::Current();
    if (manager == nullptr)
        return {};
    HandlerUse use = manager->Use(path[0] - u'A');
    if (use)
        path.erase(0, 2);
    return use;
}

i_dir* MountManager::Directory::MakeDirectory(const std::u16string& path) { return new Directory(path); }

bool MountManager::Directory::OwnDriveDir(DriveDir& out)
{
    // The error is set before the attempt, since OpenPath may replace it with a more exact one
    // when the handler is this very directory, as it is for network paths. Success clears it at
    // the end.
    set_error(fe_invalid);
    std::u16string path = path_;
    out.use = Resolve(path);
    if (!out.use)
        return false;
    out.dir.reset(out.use->OpenPath(path));
    if (!out.dir)
        return false;
    clear_error();
    return true;
}

// Opens the directory that holds the named entry and leaves the entry's own name in out.leaf. It
// relies on full_path ending its result with a backslash.
bool MountManager::Directory::ParentDriveDir(const char16_t* name, DriveDir& out)
{
    set_error(fe_invalid);
    std::u16string full;
    try {
        if (!full_path(full, name))
            return false;
    } catch (file_error) {
        return false;
    }
    // The shortest path with a leaf is like "C:\x\", five characters. Anything up to four is a
    // drive root or less and has no parent on the drive.
    if (full.size() <= 4)
        return false;
    // The search starts before the trailing backslash. In "C:\dir\file\", 12 characters long, it
    // starts at 10 and finds 6, which gives the parent "C:\dir\" and a leaf of 12 - 6 - 2 = 4
    // characters, "file".
    const std::size_t cut = full.rfind(u'\\', full.size() - 2);
    if (cut == std::u16string::npos)
        return false;
    std::u16string parent = full.substr(0, cut + 1);
    out.leaf = full.substr(cut + 1, full.size() - cut - 2);
    out.use = Resolve(parent);
    if (!out.use)
        return false;
    out.dir.reset(out.use->OpenPath(parent));
    if (!out.dir)
        return false;
    clear_error();
    return true;
}

// Callers look for errors on this directory and not on the temporary one, so the error moves over
// here, including the absence of one.
void MountManager::Directory::Adopt(DriveDir& drive)
{
    set_error(drive.dir->error());
    drive.dir->clear_error();
}

// Runs f on the parent's drive directory with the leaf name. The leaf pointer is valid only during
// the call, because the string belongs to the local drive object.
template <typename R, typename F>
R MountManager::Directory::ByName(const char16_t* name, F f, file_error unresolved)
{
    DriveDir drive;
    if (!ParentDriveDir(name, drive)) {
        // Only the general fe_invalid is replaced by the caller's code, such as fe_create or
        // fe_remove. A more exact error, for instance from mounting a share, is passed on.
        if (error() == fe_invalid)
            set_error(unresolved);
        if constexpr (!std::is_void_v<R>)
            return R{};
        else
            return;
    }
    if constexpr (std::is_void_v<R>) {
        f(*drive.dir, drive.leaf.c_str());
        Adopt(drive);
    } else {
        R result = f(*drive.dir, drive.leaf.c_str());
        Adopt(drive);
        return result;
    }
}

// Runs f on the drive's directory for this path and returns failed when that cannot be opened. R
// cannot be void here, which is why callers without a result return a dummy int.
template <typename R, typename F>
R MountManager::Directory::ByOwn(F f, R failed, file_error unresolved)
{
    DriveDir drive;
    if (!OwnDriveDir(drive)) {
        if (error() == fe_invalid)
            set_error(unresolved);
        return failed;
    }
    R result = f(*drive.dir);
    Adopt(drive);
    return result;
}

si_file* MountManager::Directory::open_file(const char16_t* name, std::uint8_t flag)
{
    return ByName<si_file*>(name, [&](rio_dir& d, const char16_t* leaf) { return d.open_file(leaf, flag); });
}

si_file* MountManager::Directory::open_file(i_dir::iterator* entry, std::uint8_t flag)
{
    return ByOwn<si_file*>([&](rio_dir& d) { return d.open_file(entry, flag); }, nullptr);
}

si_file* MountManager::Directory::open_file(const i_dir::identifier* id, std::uint8_t flag)
{
    return ByOwn<si_file*>([&](rio_dir& d) { return d.open_file(id, flag); }, nullptr);
}

o_file* MountManager::Directory::open_write(const char16_t* name, std::uint8_t flag)
{
    return ByName<o_file*>(name, [&](rio_dir& d, const char16_t* leaf) { return d.open_write(leaf, flag); });
}

o_file* MountManager::Directory::open_write(i_dir::iterator* entry, std::uint8_t flag)
{
    return ByOwn<o_file*>([&](rio_dir& d) { return d.open_write(entry, flag); }, nullptr);
}

o_file* MountManager::Directory::open_write(const i_dir::identifier* id, std::uint8_t flag)
{
    return ByOwn<o_file*>([&](rio_dir& d) { return d.open_write(id, flag); }, nullptr);
}

rio_file* MountManager::Directory::open_read_write(const char16_t* name, std::uint8_t flag)
{
    return ByName<rio_file*>(name,
                             [&](rio_dir& d, const char16_t* leaf) { return d.open_read_write(leaf, flag); });
}

rio_file* MountManager::Directory::open_read_write(i_dir::iterator* entry, std::uint8_t flag)
{
    return ByOwn<rio_file*>([&](rio_dir& d) { return d.open_read_write(entry, flag); }, nullptr);
}

rio_file* MountManager::Directory::open_read_write(const i_dir::identifier* id, std::uint8_t flag)
{
    return ByOwn<rio_file*>([&](rio_dir& d) { return d.open_read_write(id, flag); }, nullptr);
}

o_file* MountManager::Directory::create_file(const char16_t* name, std::uint8_t flag)
{
    return ByName<o_file*>(
        name, [&](rio_dir& d, const char16_t* leaf) { return d.create_file(leaf, flag); }, fe_create);
}

o_file* MountManager::Directory::create_new(const char16_t* name)
{
    return ByName<o_file*>(
        name, [&](rio_dir& d, const char16_t* leaf) { return d.create_new(leaf); }, fe_create);
}

void MountManager::Directory::remove_file(const char16_t* name)
{
    ByName<void>(name, [&](rio_dir& d, const char16_t* leaf) { d.remove_file(leaf); }, fe_remove);
}

void MountManager::Directory::create_dir(const char16_t* name)
{
    ByName<void>(name, [&](rio_dir& d, const char16_t* leaf) { d.create_dir(leaf); }, fe_create);
}

void MountManager::Directory::remove_dir(const char16_t* name)
{
    ByName<void>(name, [&](rio_dir& d, const char16_t* leaf) { d.remove_dir(leaf); }, fe_remove);
}

void MountManager::Directory::set_attributes(const char16_t* name, std::uint32_t attributes)
{
    ByName<void>(name, [&](rio_dir& d, const char16_t* leaf) { d.set_attributes(leaf, attributes); });
}

// Both names must lie on the same drive, since the work is one Rename call on one handler. The
// paths are passed whole and not as leaf names, so an entry can also move between folders.
void MountManager::Directory::rename(const char16_t* old_name, const char16_t* new_name)
{
    std::u16string from, to;
    try {
        if (!full_path(from, old_name) || !full_path(to, new_name) || from.size() <= 4 || to.size() <= 4) {
            set_error(fe_rename);
            return;
        }
    } catch (file_error) {
        set_error(fe_rename);
        return;
    }
    // The trailing backslash goes, so that "C:\a\" becomes "C:\a" and Resolve leaves "\a" for the
    // handler.
    from.pop_back();
    to.pop_back();
    HandlerUse a = Resolve(from);
    HandlerUse b = Resolve(to);
    // Two network paths both resolve to this directory and so pass this test; its Rename compares
    // host and share itself.
    if (!a || a.get() != b.get()) {
        set_error(fe_rename);
        return;
    }
    set_error(a->Rename(from, to));
}

// Only computes the path and does not touch the drive. A folder that does not exist still gives a
// directory object, and the failure shows at its first real use.
i_dir* MountManager::Directory::open_dir(const char16_t* name)
{
    std::u16string full;
    try {
        if (!full_path(full, name)) {
            set_error(fe_invalid);
            return nullptr;
        }
    } catch (file_error error) {
        set_error(error);
        return nullptr;
    }
    // An empty path is the computer root and is allowed. Other paths must begin with an upper-case
    // drive letter, so network paths are refused at this level.
    if (!full.empty() && !is_letter(full[0])) {
        set_error(fe_invalid);
        return nullptr;
    }
    clear_error();
    return MakeDirectory(full);
}

i_dir* MountManager::Directory::open_dir(i_dir::iterator* entry)
{
    // A failed iterator may have no entry behind it, so its name is not asked for.
    const char16_t* name = entry != nullptr && !entry->failed() ? entry->name() : nullptr;
    if (name == nullptr) {
        set_error(fe_invalid);
        return nullptr;
    }
    return open_dir(name);
}

i_dir* MountManager::Directory::duplicate() { return open_dir(u"."); }

rio_dir* MountManager::Directory::clone_writable()
{
    if (IsRoot()) {
        set_error(fe_not_supported);
        return nullptr;
    }
    return rio_dir::clone_writable();
}

i_dir* MountManager::Directory::open_special(file_type kind)
{
    MountManager* manager = MountManager::Current();
    i_dir* dir = manager != nullptr ? manager->GetDirectory(kind) : nullptr;
    set_error(dir != nullptr ? fe_none : fe_not_supported);
    return dir;
}

// At the root the entries are the bound letters. Elsewhere the iterator comes from the drive and
// is returned after the temporary directory is gone.
i_dir::iterator* MountManager::Directory::iterate()
{
    if (IsRoot()) {
        clear_error();
        // The character before A is a starting point that is not an entry; next then moves to the
        // first bound letter, which may be A itself. With no letters bound the caller gets an
        // iterator already at fe_end, not null.
        auto* it = new LetterIterator(u'A' - 1);
        it->next();
        return it;
    }
    return ByOwn<i_dir::iterator*>([](rio_dir& d) { return d.iterate(); }, nullptr);
}

// At the root "c:" and "C:" both find the entry "C:". A name that is no bound letter falls through
// to ByOwn, where the root path resolves to no drive and the result is null with an error.
i_dir::iterator* MountManager::Directory::find(const char16_t* name)
{
    if (IsRoot()) {
        const char16_t letter = letter_of_entry(name, true);
        MountManager* manager = MountManager::Current();
        if (letter != 0 && manager != nullptr && manager->HasHandler(letter - u'A')) {
            clear_error();
            return new LetterIterator(letter);
        }
    }
    return ByOwn<i_dir::iterator*>([&](rio_dir& d) { return d.find(name); }, nullptr);
}

i_dir::iterator* MountManager::Directory::find(const i_dir::identifier* id)
{
    if (IsRoot()) {
        const auto* wid = dynamic_cast<const windows_dir::identifier*>(id);
        // Lower case is not accepted here, because the identifiers made by LetterIterator carry
        // upper-case letters.
        const char16_t letter = wid != nullptr ? letter_of_entry(wid->name(), false) : 0;
        MountManager* manager = MountManager::Current();
        if (letter != 0 && manager != nullptr && manager->HasHandler(letter - u'A')) {
            clear_error();
            return new LetterIterator(letter);
        }
    }
    return ByOwn<i_dir::iterator*>([&](rio_dir& d) { return d.find(id); }, nullptr);
}

i_dir::iterator* MountManager::Directory::self()
{
    if (IsRoot()) {
        clear_error();
        return new windows_dir::root_iterator();
    }
    // A drive root is described from the letter table without opening the drive, so its entry is
    // available even when OpenPath would fail.
    if (is_drive_root(path_)) {
        MountManager* manager = MountManager::Current();
        if (manager != nullptr && manager->HasHandler(path_[0] - u'A')) {
            clear_error();
            return new LetterIterator(path_[0]);
        }
    }
    return ByOwn<i_dir::iterator*>([](rio_dir& d) { return d.self(); }, nullptr);
}

// Returns 0 for the same directory, 1 when other lies below this one, and 2 when it does not. Only
// the letters a to z are compared without regard to case.
int MountManager::Directory::compare_dir(i_dir* other)
{
    if (other == nullptr)
        return 2;
    if (other == this)
        return 0;
    const char16_t* other_path = other->path();
    std::u16string mine = path_;
    std::u16string theirs = other_path != nullptr ? other_path : u"";
    upper_ascii(mine);
    upper_ascii(theirs);
    // The trailing backslash makes a prefix test enough: "C:\A\" begins "C:\A\B\" but not
    // "C:\AB\". If this path is the longer one, the comparison also differs and gives 2. The empty
    // root path begins any path.
    if (theirs.compare(0, mine.size(), mine) != 0)
        return 2;
    return theirs.size() == mine.size() ? 0 : 1;
}

// At the root only the first character decides, and an identifier of another class or without a
// name counts as 0 and sorts first. On a drive the order is the drive's own, and 0 stands for
// failure too, so error() must tell the two apart.
int MountManager::Directory::compare_identifiers(const i_dir::identifier* a, const i_dir::identifier* b)
{
    if (IsRoot()) {
        clear_error();
        const auto* wa = dynamic_cast<const windows_dir::identifier*>(a);
        const auto* wb = dynamic_cast<const windows_dir::identifier*>(b);
        const char16_t ca = wa != nullptr && wa->name() != nullptr ? wa->name()[0] : 0;
        const char16_t cb = wb != nullptr && wb->name() != nullptr ? wb->name()[0] : 0;
        return ca < cb ? -1 : ca > cb ? 1 : 0;
    }
    return ByOwn<int>([&](rio_dir& d) { return d.compare_identifiers(a, b); }, 0);
}

file_type MountManager::Directory::type()
{
    std::u16string path = path_;
    HandlerUse use = Resolve(path);
    return use ? use->GetKind() : ft_drive;
}

void MountManager::Directory::get_space(std::uint64_t& total, std::uint64_t& free, std::uint64_t& available)
{
    // The values are cleared first, so a drive that cannot be opened reports zero space along with
    // the error.
    total = free = available = 0;
    ByOwn<int>(
        [&](rio_dir& d) {
            d.get_space(total, free, available);
            return 0;
        },
        0);
}

void MountManager::Directory::get_label(char16_t* buffer, std::size_t capacity)
{
    // The buffer becomes an empty string before anything can fail, unless it has no room even for
    // the terminator.
    if (capacity != 0)
        buffer[0] = 0;
    if (!is_drive_root(path_)) {
        set_error(fe_not_supported);
        return;
    }
    ByOwn<int>(
        [&](rio_dir& d) {
            d.get_label(buffer, capacity);
            return 0;
        },
        0);
}

// Four codes are answered by the drive's handler without opening a directory; the rest are
// forwarded to the drive's directory. The code alone selects the cast, so a request must have the
// type that belongs to its code.
void MountManager::Directory::query(file_query* request)
{
    std::u16string path = path_;
    if (request->code == file_query_code("GPID")) {
        HandlerUse use = Resolve(path);
        // Without a drive the id is 0 and the query still succeeds.
        static_cast<VolumeIdRequest*>(request)->volume_id = use ? use->GetVolumeId() : 0;
        clear_error();
        return;
    }
    if (request->code == file_query_code("DMNT")) {
        HandlerUse use = Resolve(path);
        // A path with no drive behind it has nothing to dismount, which counts as success.
        set_error(use ? use->Dismount() : fe_none);
        return;
    }
    if (request->code == WriteRefusalRequest::kCode) {
        HandlerUse use = Resolve(path);
        static_cast<WriteRefusalRequest*>(request)->text = use ? use->WriteRefusal() : std::string();
        clear_error();
        return;
    }
    if (request->code == MediaChangesRequest::kCode) {
        HandlerUse use = Resolve(path);
        auto* changes = static_cast<MediaChangesRequest*>(request);
        set_error(use ? use->CountChanges(changes->changes) : fe_not_supported);
        return;
    }
    ByOwn<int>(
        [&](rio_dir& d) {
            d.query(request);
            return 0;
        },
        0, fe_not_supported);
}

// Letters of the computer root.

MountManager::LetterIterator::LetterIterator(char16_t letter) : entry_{letter, u':', 0} {}

void MountManager::LetterIterator::next()
{
    if (failed())
        return;
    MountManager* manager = MountManager::Current();
    if (manager == nullptr) {
        set_error(fe_end);
        return;
    }
    // Letters without a handler are skipped: with A: and C: bound, the step from A passes B and
    // stops at C. The table is asked at each step, so drives bound or removed during the listing
    // are taken into account.
    while (entry_[0] < u'Z') {
        ++entry_[0];
        if (manager->HasHandler(entry_[0] - u'A'))
            return;
    }
    set_error(fe_end);
}

i_dir::identifier* MountManager::LetterIterator::identifier()
{
    return failed() ? nullptr : new windows_dir::identifier(entry_);
}

const char16_t* MountManager::LetterIterator::name() { return failed() ? nullptr : entry_; }

file_type MountManager::LetterIterator::type()
{
    MountManager* manager = MountManager::Current();
    // A failed iterator, or one still before A, has no drive to ask and gets the general kind.
    if (failed() || manager == nullptr || !is_letter(entry_[0]))
        return ft_drive;
    HandlerUse use = manager->Use(entry_[0] - u'A');
    return use ? use->GetKind() : ft_drive;
}
