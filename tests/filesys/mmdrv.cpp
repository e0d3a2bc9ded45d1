// mmdrv: runs the mount manager's computer tree from the command line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include "diskaccess/da_init.h"
#include "diskaccess/volume.h"
#include "filesys/mount/linux_mount_manager.h"
#include "filesys/mount/mount_manager.h"
#include "filesys/mount/mount_platform.h"
#include "filesys/mount/network_directory.h"
#include "runtime/password_hook.h"
#include "fuse_mount_platform.h"
#include "script_words.h"

namespace {

// Also the status of a malformed script line. main prints the usage text when the command it ran
// returns this value.
constexpr int kExitUsage = 64;

const char kUsage[] =
    "usage: mmdrv [OPTIONS] COMMAND [ARG...]\n"
    "Runs the mount manager's computer tree. A DIR is a Windows path (\"\" the\n"
    "computer root, A:\\DIR\\) and may chain further names with \">\", each\n"
    "opened from the one before. A FILE is a full path (A:\\DIR\\X.TXT).\n"
    "options:\n"
    "  --disks            the disk-access layer finds the devices named in\n"
    "                     WIPER_DISKS (and only those) and reports their volumes\n"
    "  --removable DEV    adds DEV to the removable-disk list (repeatable)\n"
    "  --floppy DEV       the device of floppy unit 0, then unit 1\n"
    "  --cdrom-dir DIR    the directory of the CD-ROM devices\n"
    "  --mount-base DIR   where mount points are made\n"
    "  --fuse-mounts      mount iso9660 with fuseiso, refuse udf, and print\n"
    "                     every mount request on standard error\n"
    "  --helper PATH --socket PATH --resolv PATH --pid-dir DIR --net-dev PATH\n"
    "                     the network helper, the DHCP handler's socket, the\n"
    "                     name-server file, the DHCP clients' pid folder and\n"
    "                     the interface counter file; without all five the\n"
    "                     network is unusable and \"net\" is not listed\n"
    "  --credentials FILE each credential prompt prints \"prompt KIND PATH USER\"\n"
    "                     and answers with the next line \"USER<TAB>PASSWORD\"\n"
    "                     of FILE; a line \"-\" or the end of FILE declines\n"
    "commands:\n"
    "  ls [-l] DIR        one type<TAB>name line per entry; -l adds the size\n"
    "                     and, for drives, the label\n"
    "  cat FILE, put SRC FILE, mkdir DIR, rmdir DIR, rm FILE, mv OLD NEW\n"
    "  label DIR, df DIR, kind DIR, gpid DIR, dmnt DIR, cchg DIR\n"
    "  compare DIR DIR\n"
    "  script FILE        one command a line, each followed by \"= N\"; also\n"
    "                     hold FILE r|w|rw [shared], release FILE, sleep MS\n"
    "Network directories are \\\\HOST\\SHARE\\DIR\\ or chains such as net>GROUP>HOST.\n"
    "A failure prints \"error N\" on standard error and exits with N; a write\n"
    "refused because the system uses the volume by other means also prints\n"
    "\"refused: TEXT\", naming that use. A wrong command line exits with 64.\n";

// The length is passed along because the buffer of an ICU string need not end in a null. The
// returned string does, so callers can hand its c_str() to the directory calls.
std::u16string utf16(const std::string& text)
{
    icu::UnicodeString wide = icu::UnicodeString::fromUTF8(text);
    return std::u16string(wide.getBuffer(), static_cast<std::size_t>(wide.length()));
}

// A null pointer gives an empty string, which lets callers print a missing path or user without a
// check of their own.
std::string utf8(const char16_t* text)
{
    std::string out;
    if (text != nullptr)
        icu::UnicodeString(text).toUTF8String(out);
    return out;
}

// Turns the error state an object keeps into an exit status: 0 prints nothing, and any other code
// is printed and returned unchanged.
int report(file_object& object)
{
    const int error = object.error();
    if (error != 0)
        std::fprintf(stderr, "error %d\n", error);
    return error;
}

// The answers of the credential prompts, one line each.
std::FILE* credentials_file = nullptr;

// Counts bytes for the line read and UTF-16 units for the converted texts. Text never needs more
// UTF-16 units than it has UTF-8 bytes, so a line that fits the first buffer also fits the others.
// A line has to fit with its newline in 1023 bytes, since fgets leaves the rest for the next call.
constexpr std::size_t kCredentialLine = 1024;

// Fills out (capacity units) from UTF-8; false when it does not convert.
bool wide_text(const char* text, char16_t* out, std::size_t capacity)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(out, static_cast<int32_t>(capacity), &length, text, -1, &status);
    // When the text fills the buffer exactly, ICU reports only a warning, which U_SUCCESS accepts,
    // and writes no terminating null. The length check turns that case into a failure, so a true
    // result means that out is terminated.
    return U_SUCCESS(status) && static_cast<std::size_t>(length) < capacity;
}

// The prompt: prints what it was asked and answers from the file. Every
// copy of the password is overwritten before it returns.
bool answer_prompt(i_dir* location, const char16_t* user)
{
    // The cast gives null for a null location and for a directory of another class; both print -1
    // as the kind.
    auto* dir = dynamic_cast<LinuxMountManager::Directory*>(location);
    const char16_t* path = location != nullptr ? location->path() : nullptr;
    std::printf("prompt %d %s %s\n", dir != nullptr ? static_cast<int>(dir->Kind()) : -1, utf8(path).c_str(),
                utf8(user).c_str());
    std::fflush(stdout);
    char line[kCredentialLine] = {};
    char16_t wide_user[kCredentialLine] = {};
    char16_t wide_password[kCredentialLine] = {};
    bool answered = false;
    if (credentials_file != nullptr && std::fgets(line, sizeof line, credentials_file) != nullptr) {
        // strcspn gives the full length when there is no line end, as on a last line without a
        // newline, and the write then lands on the existing null. A carriage return is cut as
        // well.
        line[std::strcspn(line, "\r\n")] = 0;
        char* tab = std::strchr(line, '\t');
        if (tab != nullptr)
            *tab = 0;
        // The tab has already been replaced by a null, so line now holds just the user name:
        // "bob<TAB>pw" gives bob and pw. Without a tab the password is empty. The dash is compared
        // after that cut, so a dash followed by a tab declines too.
        if (std::strcmp(line, "-") != 0 && wide_text(line, wide_user, kCredentialLine) &&
            wide_text(tab != nullptr ? tab + 1 : "", wide_password, kCredentialLine)) {
            // The request only points at the local buffers, so the query has to run before they
            // are wiped below. Whether the prompt counts as answered depends on the directory's
            // error state after the query.
            file_text_query request;
            request.code = file_query_code("SPWD");
            request.first = wide_user;
            request.second = wide_password;
            location->query(&request);
            answered = !location->failed();
        }
    }
    // The compiler may drop a plain memset on a buffer that is about to go out of scope, but not
    // explicit_bzero. The raw line is wiped as well because it contains the password.
    explicit_bzero(line, sizeof line);
    explicit_bzero(wide_password, sizeof wide_password);
    return answered;
}

// Files kept open by the hold command, keyed by the path exactly as it was typed; release has to
// spell it the same way. The map owns the handles, so erasing an entry deletes its handle.
struct Session {
    std::map<std::string, std::unique_ptr<file_object>> held;
};

i_dir* root() { return get_computer_dir(); }

// Opens a DIR, following ">" links; the failing directory's error on failure.
std::unique_ptr<i_dir> open_chain(const std::string& chain, int& error)
{
    // Starting from "." gives the caller a directory object of its own to delete, even when the
    // chain names just the root. For net>GROUP>HOST the loop opens net from the root, GROUP from
    // net and HOST from GROUP, dropping each parent once its child is open.
    std::unique_ptr<i_dir> dir(root()->open_dir(u"."));
    std::size_t at = 0;
    bool first = true;
    while (dir) {
        const std::size_t cut = chain.find('>', at);
        const std::string part = chain.substr(at, cut == std::string::npos ? std::string::npos : cut - at);
        // An empty first part stands for the root itself, so "" returns the root and ">X" opens X
        // from it. An empty part further on is passed to open_dir like any other name.
        if (!first || !part.empty()) {
            std::unique_ptr<i_dir> next(dir->open_dir(utf16(part).c_str()));
            if (!next) {
                // The error belongs to the parent that refused the open, and has to be read before
                // the return destroys that parent.
                error = dir->error();
                return nullptr;
            }
            dir = std::move(next);
        }
        first = false;
        if (cut == std::string::npos)
            break;
        at = cut + 1;
    }
    // Only a failed opening of the root gets here with a null pointer, because failures further
    // along the chain return from inside the loop.
    if (!dir)
        error = root()->error();
    return dir;
}

int fail(int error)
{
    std::fprintf(stderr, "error %d\n", error);
    return error;
}

int list(const std::vector<std::string>& args)
{
    // The directory is required even when it is the root, which is written as an empty word. A
    // lone -l is therefore a usage error and not a directory name.
    const bool long_form = !args.empty() && args[0] == "-l";
    if (args.size() != (long_form ? 2u : 1u))
        return kExitUsage;
    int error = 0;
    std::unique_ptr<i_dir> dir = open_chain(args.back(), error);
    if (!dir)
        return fail(error);
    std::unique_ptr<i_dir::iterator> it(dir->iterate());
    if (!it)
        return report(*dir);
    // The iterator signals its end through the same error state as a real failure, so the loop
    // stops for either and the return below tells them apart by fe_end.
    for (; !it->failed(); it->next()) {
        const std::string name = utf8(it->name());
        const int type = it->type();
        if (!long_form) {
            std::printf("%d\t%s\n", type, name.c_str());
            continue;
        }
        std::printf("%d\t%llu\t%s", type, static_cast<unsigned long long>(it->size()), name.c_str());
        // The range test relies on the drive types lying between ft_floppy and ft_cdrom in the
        // enumeration; a type inserted there would get a label column too. A drive that cannot be
        // opened still gets the column, left empty, so drive lines keep the same number of fields.
        if (type >= ft_floppy && type <= ft_cdrom) {
            std::unique_ptr<i_dir> drive(dir->open_dir(it.get()));
            char16_t label[64] = {};
            if (drive)
                drive->get_label(label, 64);
            std::printf("\t%s", utf8(label).c_str());
        }
        std::printf("\n");
    }
    return it->error() == fe_end ? 0 : report(*it);
}

int cat(const std::string& path)
{
    std::unique_ptr<si_file> file(root()->open_file(utf16(path).c_str()));
    if (!file)
        return report(*root());
    char buffer[65536];
    for (;;) {
        std::size_t done = 0;
        file->read(buffer, sizeof buffer, done);
        std::fwrite(buffer, 1, done, stdout);
        // A short read means either the end or an error, and the check after the loop separates
        // the two. Bytes delivered before an error have been written out by then. A file of
        // exactly 65536 bytes needs a second read, which delivers nothing, to reach its end.
        if (done < sizeof buffer)
            break;
    }
    return file->error() == fe_end ? 0 : report(*file);
}

int put(const std::string& source, const std::string& path)
{
    std::ifstream in(source, std::ios::binary);
    // The source is checked before the target is created, so a mistyped source name leaves the
    // target untouched.
    if (!in)
        return fail(fe_invalid);
    std::unique_ptr<o_file> file(dynamic_cast<rio_dir*>(root())->create_file(utf16(path).c_str()));
    if (!file)
        return report(*root());
    std::vector<char> buffer(65536);
    // The last read usually comes up short and sets the end state, but its bytes are still written
    // before the loop condition is tested again: 70000 bytes go out as 65536 and then 4464. An
    // empty source writes nothing and leaves just the created file.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        std::size_t done = 0;
        if (got != 0)
            file->write(buffer.data(), got, done);
        if (file->failed())
            return report(*file);
    }
    // Flushing comes before the error is read, so that a failure which only appears at this point
    // still decides the status.
    file->flush();
    return report(*file);
}

// A write the drive refused: prints what the system uses its volume for,
// as the mount manager names it.
int with_refusal(int status, const std::string& path)
{
    // Only a read-only refusal on a path with a drive letter is looked into; network paths and
    // other errors pass straight through. The length test must come first because it guards the
    // two index accesses. For C:\DIR\X.TXT the drive opened below is C:\.
    if (status != fe_read_only || path.size() < 3 || path[1] != ':' || path[2] != '\\')
        return status;
    std::unique_ptr<i_dir> drive(root()->open_dir(utf16(path.substr(0, 3)).c_str()));
    // A failed open would leave its error on the root object, which later script commands use as
    // well. The status to return was passed in by the caller, so clearing loses nothing.
    root()->clear_error();
    if (!drive)
        return status;
    WriteRefusalRequest request;
    drive->query(&request);
    if (!request.text.empty())
        std::fprintf(stderr, "refused: %s\n", request.text.c_str());
    return status;
}

// The directory lives only for the duration of the action, which must not keep the reference. The
// actions are lambdas without captures, since others do not convert to a function pointer.
int with_dir(const std::string& chain, int (*action)(i_dir&))
{
    int error = 0;
    std::unique_ptr<i_dir> dir = open_chain(chain, error);
    if (!dir)
        return fail(error);
    return action(*dir);
}

int hold(Session& session, const std::vector<std::string>& args)
{
    if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && args[2] != "shared"))
        return kExitUsage;
    const std::uint8_t shared = args.size() == 3 ? 1 : 0;
    const std::u16string name = utf16(args[0]);
    auto* dir = dynamic_cast<rio_dir*>(root());
    file_object* handle = nullptr;
    if (args[1] == "r")
        handle = dir->open_file(name.c_str(), shared);
    else if (args[1] == "w")
        handle = dir->open_write(name.c_str(), shared);
    else if (args[1] == "rw")
        handle = dir->open_read_write(name.c_str(), shared);
    else
        return kExitUsage;
    if (handle == nullptr)
        return report(*dir);
    // The new handle is opened before this line replaces one held under the same path. A second
    // hold of a path therefore meets the sharing mode of the first, and the first is closed only
    // if the second succeeds.
    session.held[args[0]].reset(handle);
    return 0;
}

// Declared early because script and run call each other.
int run(Session& session, const std::vector<std::string>& words);

// A failing line does not end the script and does not change its result: each status appears only
// in its "= N" line, and 0 is returned once the source could be opened. The name "-" reads the
// lines from standard input.
int script(Session& session, const std::string& source)
{
    std::ifstream file;
    std::istream* in = &std::cin;
    if (source != "-") {
        file.open(source);
        if (!file)
            return fail(fe_invalid);
        in = &file;
    }
    std::string line;
    while (std::getline(*in, line)) {
        const std::vector<std::string> words = split_script_words(line);
        if (words.empty())
            continue;
        // hold, release and sleep exist only here, because a held file has meaning only between
        // lines. A nested script is refused with the usage status, which also keeps a script from
        // running itself without end.
        int status;
        if (words[0] == "hold")
            status = hold(session, {words.begin() + 1, words.end()});
        else if (words[0] == "release")
            status = words.size() == 2 && session.held.erase(words[1]) == 1 ? 0 : kExitUsage;
        else if (words[0] == "sleep" && words.size() == 2)
            status = (usleep(static_cast<useconds_t>(std::atoi(words[1].c_str())) * 1000), 0);
        else if (words[0] == "script")
            status = kExitUsage;
        else
            status = run(session, words);
        std::fflush(stdout);
        std::printf("= %d\n", status);
        // Flushed per line so that a program driving mmdrv through a pipe sees the result before
        // it has to send the next line.
        std::fflush(stdout);
    }
    session.held.clear();
    return 0;
}

// Expects at least one word: main checks for a command first, and script skips lines without
// words. The result is 0, the error code of the failing object, or kExitUsage.
int run(Session& session, const std::vector<std::string>& words)
{
    const std::string& command = words[0];
    const std::vector<std::string> args(words.begin() + 1, words.end());
    const std::size_t n = args.size();
    auto* dir = dynamic_cast<rio_dir*>(root());
    // Shared by the commands that take one path and call one method of the root. The methods
    // return nothing, so success is read from the root's error state afterwards.
    auto named = [&](void (rio_dir::*op)(const char16_t*)) {
        if (n != 1)
            return kExitUsage;
        (dir->*op)(utf16(args[0]).c_str());
        return with_refusal(report(*dir), args[0]);
    };
    if (command == "ls")
        return list(args);
    if (command == "cat")
        return n == 1 ? cat(args[0]) : kExitUsage;
    if (command == "put")
        return n == 2 ? with_refusal(put(args[0], args[1]), args[1]) : kExitUsage;
    if (command == "mkdir")
        return named(&rio_dir::create_dir);
    if (command == "rmdir")
        return named(&rio_dir::remove_dir);
    if (command == "rm")
        return named(&rio_dir::remove_file);
    if (command == "mv") {
        if (n != 2)
            return kExitUsage;
        dir->rename(utf16(args[0]).c_str(), utf16(args[1]).c_str());
        // Only the old name's drive is asked for the reason of a refusal.
        return with_refusal(report(*dir), args[0]);
    }
    if (command == "script")
        return n == 1 ? script(session, args[0]) : kExitUsage;
    // Has to come before the test for exactly one argument below, which would turn compare away.
    if (n == 2 && command == "compare") {
        int error = 0;
        std::unique_ptr<i_dir> a = open_chain(args[0], error);
        // The second chain is opened only when the first succeeded, so error keeps the code of the
        // first failure. The outcome of the comparison is printed and not returned, which leaves
        // the exit status to errors.
        std::unique_ptr<i_dir> b = a ? open_chain(args[1], error) : nullptr;
        if (!a || !b)
            return fail(error);
        std::printf("%d\n", a->compare_dir(b.get()));
        return 0;
    }
    // The commands from here on take exactly one directory. An unknown name with one argument
    // falls through to the last return and gets the same usage status.
    if (n != 1)
        return kExitUsage;
    if (command == "label")
        return with_dir(args[0], [](i_dir& d) {
            char16_t label[256] = {};
            d.get_label(label, 256);
            // The label line is printed before the error is checked, so a directory that fails
            // here gives a line of output as well as the error.
            std::printf("%s\n", utf8(label).c_str());
            return report(d);
        });
    if (command == "df")
        return with_dir(args[0], [](i_dir& d) {
            std::uint64_t total = 0, free = 0, available = 0;
            d.get_space(total, free, available);
            // Checked before printing, so that a failed query does not show the initial zeros as
            // if they were sizes.
            if (d.failed())
                return report(d);
            std::printf("%llu %llu %llu\n", static_cast<unsigned long long>(total),
                        static_cast<unsigned long long>(free), static_cast<unsigned long long>(available));
            return 0;
        });
    if (command == "kind")
        return with_dir(args[0], [](i_dir& d) {
            std::printf("%d\n", static_cast<int>(d.type()));
            return 0;
        });
    if (command == "gpid")
        return with_dir(args[0], [](i_dir& d) {
            VolumeIdRequest request;
            d.query(&request);
            if (d.failed())
                return report(d);
            std::printf("%u\n", request.volume_id);
            return 0;
        });
    if (command == "dmnt")
        return with_dir(args[0], [](i_dir& d) {
            file_query request;
            request.code = file_query_code("DMNT");
            d.query(&request);
            return report(d);
        });
    if (command == "cchg")
        return with_dir(args[0], [](i_dir& d) {
            MediaChangesRequest request;
            d.query(&request);
            if (d.failed())
                return report(d);
            std::printf("%u\n", request.changes);
            return 0;
        });
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv)
{
    bool disks = false;
    bool fuse = false;
    std::vector<std::string> removable;
    std::map<std::string, std::string> network;
    std::string credentials;
    auto platform = std::make_unique<MountPlatform>();
    int i = 1;
    // Options stop at the first word that does not begin with two dashes, and i then marks the
    // command. The -l of ls comes after it and stays with the command's own words.
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        // An option that needs a value but stands last on the command line matches none of the
        // branches and ends in the usage error.
        const bool has_value = i + 1 < argc;
        if (option == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (option == "--disks") {
            disks = true;
        } else if (option == "--fuse-mounts") {
            fuse = true;
        } else if (option == "--removable" && has_value) {
            removable.push_back(argv[++i]);
        } else if (option == "--floppy" && has_value) {
            platform->floppy_names.push_back(argv[++i]);
        } else if (option == "--cdrom-dir" && has_value) {
            platform->cdrom_dir = argv[++i];
        } else if (option == "--mount-base" && has_value) {
            platform->mount_base = argv[++i];
        } else if ((option == "--helper" || option == "--socket" || option == "--resolv" || option == "--pid-dir" ||
                    option == "--net-dev") &&
                   has_value) {
            // Keyed by option name, so giving one twice replaces its value and does not add to the
            // count. A size of 5 further down therefore means that all five different options were
            // given.
            network[option] = argv[++i];
        } else if (option == "--credentials" && has_value) {
            credentials = argv[++i];
        } else {
            std::fputs(kUsage, stderr);
            return kExitUsage;
        }
    }
    if (i >= argc) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    // Done after all options are read, so --fuse-mounts may stand before or after the options
    // whose values are copied here.
    if (fuse) {
        auto fused = std::make_unique<FuseMountPlatform>(stderr);
        fused->floppy_names = platform->floppy_names;
        fused->cdrom_dir = platform->cdrom_dir;
        fused->mount_base = platform->mount_base;
        platform = std::move(fused);
    }
    // Without overrides no machine device is looked at.
    if (platform->floppy_names.empty())
        platform->floppy_names.push_back("/nonexistent");
    if (platform->cdrom_dir.empty())
        platform->cdrom_dir = "/nonexistent";
    set_mount_platform(std::move(platform));

    LinuxMountManager* manager = LinuxMountManager::Current();
    // Without every path of its own the network stays out of reach, so
    // that nothing of the machine's network is read, run or written.
    if (network.size() == 5) {
        filesys::NetworkPaths paths;
        paths.helper = network["--helper"];
        paths.dhcp_socket = network["--socket"];
        paths.resolv_conf = network["--resolv"];
        paths.pid_dir = network["--pid-dir"];
        paths.net_dev = network["--net-dev"];
        manager->set_network_paths(paths);
    } else {
        manager->set_network_paths(filesys::NetworkPaths::offline());
    }
    // Owned at this level so that the file stays open while the command runs; the prompt reaches
    // it through the plain pointer credentials_file, which owns nothing.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> answers(nullptr, std::fclose);
    if (!credentials.empty()) {
        answers.reset(std::fopen(credentials.c_str(), "r"));
        if (!answers) {
            std::fprintf(stderr, "mmdrv: cannot read %s\n", credentials.c_str());
            return kExitUsage;
        }
        credentials_file = answers.get();
        set_password_hook(answer_prompt, true);
    }
    if (disks) {
        // An unset or empty list is refused before the disk layer is started, so --disks cannot
        // run without devices being named.
        const char* allowed = std::getenv("WIPER_DISKS");
        if (allowed == nullptr || *allowed == 0) {
            std::fputs("mmdrv: --disks needs WIPER_DISKS\n", stderr);
            return kExitUsage;
        }
        da_init(DA_INIT_LOGGED);
    }
    // The list is filled before ScanDrives is called, so the devices are already in it when the
    // scan starts.
    for (const std::string& device : removable)
        da_removable_devices().push_back(device);
    manager->ScanDrives();

    int status;
    {
        // The inner block destroys the session, and with it any file still held, before the disk
        // layer is shut down and the drives are released.
        Session session;
        status = run(session, std::vector<std::string>(argv + i, argv + argc));
    }
    // Applies to the command given on the command line. A bad line inside a script shows only as
    // "= 64", because script itself returns 0.
    if (status == kExitUsage)
        std::fputs(kUsage, stderr);
    if (disks)
        da_shutdown();
    manager->ReleaseDrives();
    return status;
}
