// The network entry of the computer tree: the directories of kinds 17 to 21
// and 11, their iterators, and the credential prompt.
#include "filesys/mount/network_directory.h"

#include <algorithm>
#include <memory>

#include "runtime/password_hook.h"
#include "runtime/posix_dir.h"

namespace {

// Shows workgroups, hosts and shares as directories and reaches the files of a share through its
// Linux mount point. The kind of a directory selects its behaviour: the browsing kinds answer from
// the browser's records, while shares, folders below them and drive folders mostly use the
// inherited methods, which call back into Resolve and OpenPath. The workgroup is handed from one
// directory to the next and corrected when a host record is found. The credential prompt passes
// such a directory to the password hook.
constexpr char16_t kNetworkEntry[] = u"net";

using NetHostInfo = filesys::SambaBrowser::HostInfo;

// The browser, when the installed manager has one.
LinuxMountManager* network_of_tree() { return LinuxMountManager::Current(); }

bool is_network_entry(const char16_t* name) { return name != nullptr && std::u16string_view(name) == kNetworkEntry; }

bool has_path_separator(const char16_t* name)
{
    for (const char16_t* c = name; *c != 0; ++c)
        if (*c == u'/' || *c == u'\\' || *c == u':')
            return true;
    return false;
}

// The name an identifier carries, or none.
const char16_t* identifier_name(const i_dir::identifier* id)
{
    const auto* named = dynamic_cast<const windows_dir::identifier*>(id);
    return named != nullptr ? named->name() : nullptr;
}

// The host and share parts of a network path: the ends of the host name
// and of the share name (each a backslash), or false.
bool split_network_path(const std::u16string& path, std::size_t& host_end, std::size_t& share_end)
{
    if (path.size() < 2 || path[0] != u'\\' || path[1] != u'\\')
        return false;
    // In "\\h\s\dir\" the host name starts at 2, host_end is 3 and share_end is 5. A path without
    // a backslash after the share name is refused.
    host_end = path.find(u'\\', 2);
    if (host_end == std::u16string::npos)
        return false;
    share_end = path.find(u'\\', host_end + 1);
    return share_end != std::u16string::npos;
}

// The Linux path of a network path under the share's mount point.
std::u16string path_below_mount(const std::u16string& mount_point, const std::u16string& path, std::size_t share_end)
{
    std::u16string linux_path = mount_point;
    // Copying starts at the backslash after the share name, which becomes the slash after the
    // mount point: "\\h\s\dir\" under "/m" gives "/m/dir/".
    for (std::size_t i = share_end; i < path.size(); ++i)
        linux_path += path[i] == u'\\' ? u'/' : path[i];
    return linux_path;
}

void copy_label(const std::u16string& label, char16_t* buffer, std::size_t capacity)
{
    if (capacity == 0)
        return;
    // One place is kept for the terminator, so a label that is too long is cut and still ends with
    // 0.
    const std::size_t length = std::min(label.size(), capacity - 1);
    std::copy_n(label.data(), length, buffer);
    buffer[length] = 0;
}

}  // namespace

LinuxMountManager::Directory::Directory(std::u16string path, file_type kind, WorkgroupInfo* workgroup)
    : MountManager::Directory(std::move(path)), kind_(kind), workgroup_(workgroup)
{
}

std::u16string LinuxMountManager::Directory::HostName() const
{
    if (!IsNetworkPath())
        return {};
    const std::size_t end = path_.find(u'\\', 2);
    // Without a closing backslash the rest of the path is the host name.
    return path_.substr(2, end == std::u16string::npos ? std::u16string::npos : end - 2);
}

std::u16string LinuxMountManager::Directory::ShareName() const
{
    std::size_t host_end = 0, share_end = 0;
    if (!split_network_path(path_, host_end, share_end))
        return {};
    return path_.substr(host_end + 1, share_end - host_end - 1);
}

// Finds the record of this path's host for the kinds that lie on a host. It also moves workgroup_
// to the host's own workgroup, and some callers need only that effect and drop the result.
NetHostInfo* LinuxMountManager::Directory::HostRecord()
{
    LinuxMountManager* net = network_of_tree();
    if (net == nullptr || (kind_ != ft_network_drive && kind_ != ft_host && kind_ != ft_share))
        return nullptr;
    HostInfo* host = net->find_host(HostName(), workgroup_);
    if (host != nullptr)
        workgroup_ = host->workgroup;
    return host;
}

// Like HostRecord, but it asks lookup_host and is not limited by kind; a path without a host name
// gives null.
NetHostInfo* LinuxMountManager::Directory::HostLookup()
{
    LinuxMountManager* net = network_of_tree();
    const std::u16string name = HostName();
    if (net == nullptr || name.empty())
        return nullptr;
    HostInfo* host = net->lookup_host(name, workgroup_);
    if (host != nullptr)
        workgroup_ = host->workgroup;
    return host;
}

MountManager::HandlerUse LinuxMountManager::Directory::Resolve(std::u16string& path)
{
    // A network path makes this directory its own handler. The path is left whole, because
    // OpenPath and Rename need its host and share, and with no manager in the use nothing is
    // counted. The use is valid only as long as this directory.
    if (path.size() > 1 && path[0] == u'\\' && path[1] == u'\\')
        return HandlerUse(nullptr, this);
    return ResolveDrive(path);
}

i_dir* LinuxMountManager::Directory::open_dir(const char16_t* name)
{
    clear_error();
    if (name == nullptr) {
        set_error(fe_invalid);
        return nullptr;
    }
    LinuxMountManager* net = network_of_tree();
    std::u16string given = name;
    // Drive list, network and workgroup have an empty path, so plain names are interpreted here by
    // kind. A name with a separator or colon is a path and goes on to full_path.
    if (path_.empty() && !has_path_separator(name)) {
        if (kind_ == ft_drive_list && given == kNetworkEntry)
            return new Directory(u"", ft_network, nullptr);
        if (kind_ == ft_network && given == u".")
            return new Directory(u"", ft_network, nullptr);
        // A workgroup that is not found still gives a directory, with a null workgroup. The
        // failure appears later, when self or find is called on it.
        if (kind_ == ft_network && given != u"..")
            return new Directory(u"", ft_workgroup, net != nullptr ? net->find_workgroup(given) : nullptr);
        if (kind_ == ft_workgroup && given == u".")
            return new Directory(u"", ft_workgroup, workgroup_);
        if (kind_ == ft_workgroup && given == u"..")
            return new Directory(u"", ft_network, nullptr);
        // Inside a workgroup a plain name is a host, so "srv" becomes "\\srv" before the full path
        // is built.
        if (kind_ == ft_workgroup)
            given = u"\\\\" + given;
    }
    if (kind_ == ft_host && given == u"..") {
        // Called for its effect on workgroup_, so that ".." leads to the workgroup the host really
        // belongs to.
        HostRecord();
        return new Directory(u"", ft_workgroup, workgroup_);
    }
    std::u16string full;
    try {
        if (!full_path(full, given.c_str())) {
            set_error(fe_invalid);
            return nullptr;
        }
    } catch (file_error error) {
        set_error(error);
        return nullptr;
    }
    if (full.empty())
        return new Directory(u"", ft_drive_list, nullptr);
    if (full[0] != u'\\')
        return new Directory(full, ft_directory, nullptr);
    // Brings workgroup_ up to date before the new directory inherits it. From a workgroup
    // directory this changes nothing.
    HostRecord();
    const auto separators = std::count(full.begin(), full.end(), u'\\');
    // The number of backslashes gives the depth: "\\h\" has 3 and is a host, "\\h\s\" has 4 and is
    // a share, and "\\h\s\dir\" has 5 and is a folder on the share.
    const file_type kind = separators <= 3 ? ft_host : separators == 4 ? ft_share : ft_network_drive;
    return new Directory(full, kind, workgroup_);
}

rio_dir* LinuxMountManager::Directory::clone_writable()
{
    // These kinds are lists of names with no Linux directory behind them. A share has one and may
    // be cloned.
    if (kind_ == ft_drive_list || kind_ == ft_network || kind_ == ft_workgroup || kind_ == ft_host) {
        set_error(fe_not_supported);
        return nullptr;
    }
    return MountManager::Directory::clone_writable();
}

i_dir::iterator* LinuxMountManager::Directory::iterate()
{
    LinuxMountManager* net = network_of_tree();
    if (kind_ == ft_drive_list) {
        // With a usable network the list of letters gets one more entry at its end; otherwise the
        // plain letter iterator serves.
        if (net != nullptr && net->network_available()) {
            clear_error();
            return new LetterIteratorWithNetwork();
        }
        return MountManager::Directory::iterate();
    }
    if (kind_ != ft_network && kind_ != ft_workgroup && kind_ != ft_host)
        return MountManager::Directory::iterate();
    if (net == nullptr) {
        set_error(fe_invalid);
        return nullptr;
    }
    // The records are loaded before the iterator is made over them, and a failed load leaves the
    // iterator null. The load result becomes this directory's error, with 0 for success.
    int error = 0;
    i_dir::iterator* it = nullptr;
    if (kind_ == ft_network) {
        error = net->load_workgroups();
        if (error == 0)
            it = new MapIterator<WorkgroupInfo>(*net, net->workgroups, ft_workgroup);
    } else if (kind_ == ft_workgroup) {
        error = net->load_hosts(workgroup_);
        if (error == 0)
            it = new MapIterator<HostInfo>(*net, workgroup_->hosts, ft_host);
    } else {
        HostInfo* host = HostLookup();
        error = net->load_shares(host);
        if (error == 0)
            it = new MapIterator<filesys::SambaBrowser::ShareInfo>(*net, host->shares, ft_share);
    }
    set_error(static_cast<file_error>(error));
    return it;
}

// Network entries are looked up in the browser's records. Drive letters, and files on drives and
// shares, go to the inherited find.
i_dir::iterator* LinuxMountManager::Directory::find(const char16_t* name)
{
    LinuxMountManager* net = network_of_tree();
    if (kind_ == ft_drive_list && is_network_entry(name)) {
        if (net != nullptr && net->network_available()) {
            clear_error();
            return new SelfIterator(ft_network, kNetworkEntry);
        }
        set_error(fe_invalid);
        return nullptr;
    }
    if (kind_ != ft_network && kind_ != ft_workgroup && kind_ != ft_host)
        return MountManager::Directory::find(name);
    // Set in advance so that the early returns below report it; the successful ways out clear it.
    set_error(fe_invalid);
    if (net == nullptr || name == nullptr)
        return nullptr;
    if (kind_ == ft_network) {
        WorkgroupInfo* workgroup = net->find_workgroup(name);
        if (workgroup == nullptr)
            return nullptr;
        clear_error();
        return new SelfIterator(ft_workgroup, net->NameOf(*workgroup));
    }
    if (kind_ == ft_workgroup) {
        HostInfo* host = workgroup_ != nullptr ? net->lookup_host(name, workgroup_) : nullptr;
        // The lookup may return a host of another workgroup, which is not an entry of this
        // directory.
        if (host == nullptr || host->workgroup != workgroup_)
            return nullptr;
        clear_error();
        return new SelfIterator(ft_host, net->NameOf(*host));
    }
    HostInfo* host = HostLookup();
    if (host == nullptr)
        return nullptr;
    // A share the host did not list is answered under the name asked for.
    auto* share = net->find_share(host, name);
    clear_error();
    return new SelfIterator(ft_share, share != nullptr ? net->NameOf(*share) : std::u16string(name));
}

i_dir::iterator* LinuxMountManager::Directory::find(const i_dir::identifier* id)
{
    if (id == nullptr) {
        set_error(fe_invalid);
        return nullptr;
    }
    const char16_t* name = identifier_name(id);
    // Entries of the browsing kinds are identified by name alone, so the search by name does the
    // work. It also handles an identifier that carries no name.
    if ((kind_ == ft_drive_list && is_network_entry(name)) || kind_ == ft_network || kind_ == ft_workgroup ||
        kind_ == ft_host)
        return find(name);
    return MountManager::Directory::find(id);
}

// Drive folders, folders on a share and the computer root use the inherited self. A share is
// described here, because its entry should carry the share's name and not that of its mounted
// directory.
i_dir::iterator* LinuxMountManager::Directory::self()
{
    LinuxMountManager* net = network_of_tree();
    if (kind_ == ft_directory || kind_ == ft_network_drive || kind_ == ft_drive_list)
        return MountManager::Directory::self();
    set_error(fe_invalid);
    if (net == nullptr)
        return nullptr;
    if (kind_ == ft_network) {
        if (!net->network_available())
            return nullptr;
        clear_error();
        return new SelfIterator(ft_network, kNetworkEntry);
    }
    if (kind_ == ft_workgroup) {
        if (workgroup_ == nullptr)
            return nullptr;
        clear_error();
        return new SelfIterator(ft_workgroup, net->NameOf(*workgroup_));
    }
    HostInfo* host = HostLookup();
    if (host == nullptr)
        return nullptr;
    clear_error();
    if (kind_ == ft_host)
        return new SelfIterator(ft_host, net->NameOf(*host));
    const std::u16string share_name = ShareName();
    auto* share = net->find_share(host, share_name);
    // A share that the host does not list is still described, under the name taken from the path.
    return new SelfIterator(ft_share, share != nullptr ? net->NameOf(*share) : share_name);
}

// Uses the results of the inherited method, 0 for the same, 1 for other below this one and 2 for
// unrelated, but decides by kind first. Several kinds have an empty path, so a path comparison
// alone could not tell them apart.
int LinuxMountManager::Directory::compare_dir(i_dir* other_dir)
{
    auto* other = dynamic_cast<Directory*>(other_dir);
    if (other == nullptr)
        return 2;
    auto by_path = [&] { return MountManager::Directory::compare_dir(other); };
    const file_type mine = kind_, theirs = other->kind_;
    switch (mine) {
    case ft_directory:
        return theirs == ft_directory ? by_path() : 2;
    case ft_drive_list:
        // Everything else in the tree lies below the drive list.
        return theirs == ft_drive_list ? 0 : 1;
    case ft_network:
        return theirs == ft_network ? 0
               : theirs == ft_network_drive || theirs == ft_workgroup || theirs == ft_host || theirs == ft_share
                   ? 1
                   : 2;
    case ft_workgroup:
        if (theirs == ft_workgroup)
            return workgroup_ == other->workgroup_ ? 0 : 2;
        // The order of the two tests matters: HostRecord first moves the other directory to its
        // host's workgroup, and only then is that workgroup compared.
        if (theirs == ft_network_drive || theirs == ft_host || theirs == ft_share)
            return other->HostRecord() != nullptr && other->workgroup_ == workgroup_ ? 1 : 2;
        return 2;
    case ft_host:
    case ft_network_drive:
    case ft_share: {
        // A host can contain shares and folders, but a share or folder cannot contain a host, so
        // that pairing is unrelated.
        const bool host_pair = mine == ft_host ? (theirs == ft_network_drive || theirs == ft_host || theirs == ft_share)
                                               : (theirs == ft_network_drive || theirs == ft_share);
        if (!host_pair)
            return 2;
        HostInfo* a = HostRecord();
        HostInfo* b = other->HostRecord();
        // Within one host the paths decide, so different shares come out as unrelated.
        if (mine != ft_host)
            return a != nullptr && a == b ? by_path() : 2;
        if (a != nullptr && a == b)
            return theirs == ft_host ? 0 : 1;
        // When neither host has a record the paths are all there is to compare: "\\h\" and
        // "\\h\s\" then give 1. If only one is known, the two are unrelated.
        return a == nullptr && b == nullptr ? by_path() : 2;
    }
    default:
        return 2;
    }
}

// Names of workgroups, hosts and shares are ordered by the browser's key for them. Entries on a
// drive or share are compared by the inherited method.
int LinuxMountManager::Directory::compare_identifiers(const i_dir::identifier* a, const i_dir::identifier* b)
{
    if (kind_ != ft_network && kind_ != ft_workgroup && kind_ != ft_host) {
        if (kind_ == ft_directory || kind_ == ft_network_drive || kind_ == ft_drive_list || kind_ == ft_share)
            return MountManager::Directory::compare_identifiers(a, b);
        return 0;
    }
    const char16_t* name_a = identifier_name(a);
    const char16_t* name_b = identifier_name(b);
    const std::u16string key_a = filesys::SambaBrowser::name_key(name_a != nullptr ? name_a : u"");
    const std::u16string key_b = filesys::SambaBrowser::name_key(name_b != nullptr ? name_b : u"");
    const std::size_t common = std::min(key_a.size(), key_b.size());
    for (std::size_t i = 0; i < common; ++i)
        if (key_a[i] != key_b[i])
            return key_a[i] < key_b[i] ? -1 : 1;
    // With equal beginnings the shorter key comes first: keys "srv" and "srv2" give 3 - 4 = -1. A
    // missing name gives the key of an empty one.
    return static_cast<int>(key_a.size()) - static_cast<int>(key_b.size());
}

file_type LinuxMountManager::Directory::type()
{
    // Only a drive folder asks its handler. The other kinds follow from kind_ alone, without
    // contacting a host.
    if (kind_ == ft_directory)
        return MountManager::Directory::type();
    return kind_ == ft_network_drive || kind_ == ft_share ? ft_network_drive : ft_drive;
}

void LinuxMountManager::Directory::get_label(char16_t* buffer, std::size_t capacity)
{
    if (kind_ == ft_directory) {
        MountManager::Directory::get_label(buffer, capacity);
        return;
    }
    // Empties the buffer first, so the failing returns below leave an empty label.
    copy_label(u"", buffer, capacity);
    LinuxMountManager* net = network_of_tree();
    if (kind_ != ft_host && kind_ != ft_share) {
        set_error(fe_not_supported);
        return;
    }
    HostInfo* host = HostLookup();
    std::u16string label;
    if (kind_ == ft_host) {
        if (host == nullptr) {
            set_error(fe_invalid);
            return;
        }
        // A host was found, so net is not null here. The result of the load is ignored, and the
        // comment already in the record is used if it fails.
        net->load_hosts(host->workgroup);
        Processor::MutexLock browse(net->browse_lock.get());
        // The comment is copied to a local string under browse_lock and written to the caller's
        // buffer after the lock is released.
        label = host->comment;
    } else {
        const int error = net != nullptr ? net->load_shares(host) : fe_invalid;
        // Unlike self and find, which answer for an unlisted share, a label needs the share's
        // record, so a failed load or a missing share is an error.
        if (error != 0) {
            set_error(static_cast<file_error>(error));
            return;
        }
        auto* share = net->find_share(host, ShareName());
        if (share == nullptr) {
            set_error(fe_invalid);
            return;
        }
        Processor::MutexLock browse(net->browse_lock.get());
        label = share->comment;
    }
    clear_error();
    copy_label(label, buffer, capacity);
}

void LinuxMountManager::Directory::query(file_query* request)
{
    if (request->code != file_query_code("SPWD")) {
        MountManager::Directory::query(request);
        return;
    }
    // Credentials belong to a host, so the request is accepted only where the path names one.
    if (kind_ != ft_network_drive && kind_ != ft_host && kind_ != ft_share) {
        set_error(fe_not_supported);
        return;
    }
    const auto* credentials = static_cast<const file_text_query*>(request);
    // A missing user or password is passed on as empty text.
    if (LinuxMountManager* net = network_of_tree())
        net->set_credentials(HostRecord(), credentials->first != nullptr ? credentials->first : u"",
                             credentials->second != nullptr ? credentials->second : u"");
    clear_error();
}

// Mounts the share if the browser needs to and opens the folder below its mount point. The
// inherited methods call this through Resolve, so an error set here is set on the directory the
// caller holds.
rio_dir* LinuxMountManager::Directory::OpenPath(const std::u16string& path)
{
    std::size_t host_end = 0, share_end = 0;
    LinuxMountManager* net = network_of_tree();
    // The shortest path that names a share is "\\h\s\", six characters.
    if (net == nullptr || path.size() <= 5 || !split_network_path(path, host_end, share_end))
        return nullptr;
    HostRecord();
    HostInfo* host = net->lookup_host(path.substr(2, host_end - 2), workgroup_);
    if (host == nullptr)
        return nullptr;
    std::u16string mount_point;
    const int error = net->mount_share(host, path.substr(host_end + 1, share_end - host_end - 1), mount_point);
    if (error != 0) {
        set_error(static_cast<file_error>(error));
        return nullptr;
    }
    // A root of its own, so that threads never share one object's error.
    posix_dir root("/");
    i_dir* dir = root.open_dir(path_below_mount(mount_point, path, share_end).c_str());
    // The inherited methods need a rio_dir. A directory of another class is deleted here, as
    // nobody else owns it.
    auto* result = dynamic_cast<rio_dir*>(dir);
    if (result == nullptr)
        delete dir;
    return result;
}

// Renames within one share by turning both paths into Linux paths below the same mount point. The
// paths come without a trailing backslash.
file_error LinuxMountManager::Directory::Rename(const std::u16string& from, const std::u16string& to)
{
    std::size_t from_host = 0, from_share = 0, to_host = 0, to_share = 0;
    LinuxMountManager* net = network_of_tree();
    // The shortest path that names an entry is "\\h\s\a", seven characters, so the share itself
    // cannot be renamed.
    if (net == nullptr || from.size() <= 6 || to.size() <= 6 || !split_network_path(from, from_host, from_share) ||
        !split_network_path(to, to_host, to_share))
        return fe_rename;
    const std::u16string from_part = from.substr(2, from_share - 2);
    const std::u16string to_part = to.substr(2, to_share - 2);
    // The parts compared are host and share together, such as "h\s". Different spellings are
    // accepted when their keys agree, since one mount point serves for both paths.
    if (from_part != to_part && filesys::SambaBrowser::name_key(from_part) != filesys::SambaBrowser::name_key(to_part))
        return fe_rename;
    HostRecord();
    HostInfo* host = net->lookup_host(from.substr(2, from_host - 2), workgroup_);
    if (host == nullptr)
        return fe_rename;
    std::u16string mount_point;
    const int error = net->mount_share(host, from.substr(from_host + 1, from_share - from_host - 1), mount_point);
    // A general failure is reported as a failed rename, while a more exact mount error reaches the
    // caller unchanged.
    if (error != 0)
        return error == fe_invalid ? fe_rename : static_cast<file_error>(error);
    posix_dir root("/");
    root.rename(path_below_mount(mount_point, from, from_share).c_str(),
                path_below_mount(mount_point, to, to_share).c_str());
    return root.error();
}

// The entries of the computer root.

LinuxMountManager::LetterIteratorWithNetwork::LetterIteratorWithNetwork() : LetterIterator(u'A' - 1)
{
    LetterIterator::next();
    // With no letter bound, the network entry is already the first one. The end reported by the
    // letters must be cleared, or the iterator would look finished.
    if (error() == fe_end) {
        at_network_ = true;
        clear_error();
    }
}

void LinuxMountManager::LetterIteratorWithNetwork::next()
{
    if (failed())
        return;
    // The network entry comes last. With A: and C: bound the names are "A:", "C:" and "net", and
    // the next step sets fe_end.
    if (at_network_) {
        set_error(fe_end);
        return;
    }
    LetterIterator::next();
    if (error() == fe_end) {
        at_network_ = true;
        clear_error();
    }
}

i_dir::identifier* LinuxMountManager::LetterIteratorWithNetwork::identifier()
{
    // at_network_ stays true after the end, so the failure must be tested as well; the inherited
    // method then returns null.
    if (at_network_ && !failed())
        return new windows_dir::identifier(kNetworkEntry);
    return LetterIterator::identifier();
}

const char16_t* LinuxMountManager::LetterIteratorWithNetwork::name()
{
    if (at_network_ && !failed())
        return kNetworkEntry;
    return LetterIterator::name();
}

file_type LinuxMountManager::LetterIteratorWithNetwork::type()
{
    if (at_network_ && !failed())
        return ft_network;
    return LetterIterator::type();
}

// The credential prompt.

bool LinuxMountManager::prompt_credentials(HostInfo* host, const std::u16string& share)
{
    password_hook hook = get_password_hook();
    if (hook == nullptr || host == nullptr)
        return false;
    std::u16string path, user;
    WorkgroupInfo* workgroup;
    {
        // The record's fields are copied under browse_lock, which is released before the hook
        // runs, so a long prompt does not hold up other users of the browser.
        Processor::MutexLock browse(browse_lock.get());
        path = u"\\\\" + host->name + u"\\";
        user = host->user;
        workgroup = host->workgroup;
    }
    file_type kind = ft_host;
    if (!share.empty()) {
        // For host "srv" and share "pub" the path grows from "\\srv\" to "\\srv\pub\".
        path += share + u"\\";
        kind = ft_share;
    }
    // The hook can store what the user typed by sending this directory an "SPWD" query, which both
    // kinds accept. The directory and the user name are local, so the hook must not keep either
    // pointer after it returns.
    Directory location(path, kind, workgroup);
    return hook(&location, user.c_str());
}
