// fsdrv's commands on paths inside the volume.
#include "fsdrv_commands.h"

#include <unicode/unistr.h>

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "device_target.h"
#include "script_words.h"
#include "filesys/driver_controls.h"

namespace fsdrv {

namespace {

// The length is passed explicitly because getBuffer does not promise a terminating zero. The
// result owns its characters, so a c_str() taken from it is good only as long as the string lives.
std::u16string utf16(const std::string& text)
{
    const icu::UnicodeString wide = icu::UnicodeString::fromUTF8(text);
    return std::u16string(wide.getBuffer(), static_cast<std::size_t>(wide.length()));
}

// A null name becomes an empty string, so callers need no test of their own unless they want to
// show the difference, as print_long does.
std::string utf8(const char16_t* text)
{
    if (text == nullptr)
        return {};
    std::string out;
    icu::UnicodeString(text).toUTF8String(out);
    return out;
}

// A path inside the volume as a name the root resolves: "/" or "\"
// separated, relative names taken from the root.
std::u16string volume_name(const std::string& path)
{
    std::u16string name = utf16(path);
    // Only the start is adjusted; separators inside the path stay as typed. "a/b" becomes "\a/b",
    // "/a" is unchanged, and an empty path becomes "\", the root.
    if (name.empty() || (name[0] != u'/' && name[0] != u'\\'))
        name.insert(name.begin(), u'\\');
    return name;
}

// The parent part and the last component of a path inside the volume.
void split_path(const std::string& path, std::string& parent, std::string& leaf)
{
    // Trailing separators go first, but one character is kept so that "/" survives. "/a/b//" gives
    // parent "/a/" and leaf "b"; "b" alone gives "/" and "b". For "/" or an empty path the leaf
    // comes out empty, which command_stat takes as the root.
    std::string text = path;
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    const std::size_t slash = text.find_last_of("/\\");
    parent = slash == std::string::npos ? "/" : text.substr(0, slash + 1);
    leaf = slash == std::string::npos ? text : text.substr(slash + 1);
}

// Callers hand this value straight on as the command's status, in which 0 means success. It has to
// be read from the object that the failing call was made on: when an open returns null, that is
// the root or directory asked, not the file.
int report(const file_object& object)
{
    return static_cast<int>(object.error());
}

// Closing a handle brings its entry up to date silently: a flush first
// reports what that costs.
int flushed(o_file& file)
{
    // An object that has already failed is not flushed, so the error reported is the earlier one.
    if (!file.failed())
        file.flush();
    return report(file);
}

// Base 0 lets the prefix choose the base: "32" is 32, "0x20" is also 32 and "010" is 8. Text that
// starts with '-' is refused because strtoull would turn "-1" into the largest 64-bit value. On
// failure *out keeps its old value.
bool number(const std::string& text, std::uint64_t* out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || text[0] == '-')
        return false;
    *out = value;
    return true;
}

// Works like number, but a minus sign is accepted and the limits are those of a signed 64-bit
// value.
bool signed_number(const std::string& text, std::int64_t* out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0')
        return false;
    *out = value;
    return true;
}

// Writes the seven tab-separated fields that parse_listing reads back, with the name last because
// it alone may contain a tab. The accessors give no status of their own, so callers test
// entry.failed() after this returns.
void print_long(i_dir::iterator& entry, const std::string& name)
{
    const file_type type = entry.type();
    const std::uint64_t size = entry.size();
    const std::uint64_t allocated = entry.allocated_size();
    const std::int32_t attributes = entry.attributes();
    const std::int64_t modified = entry.modified();
    const char16_t* short_name = entry.short_name();
    std::printf("%s\t%" PRIu64 "\t%" PRIu64 "\t%x\t%" PRId64 "\t%s\t%s\n", type == ft_directory ? "d" : "f", size,
                allocated, static_cast<unsigned>(attributes), modified,
                short_name != nullptr ? utf8(short_name).c_str() : "-", name.c_str());
}

// Lists dir; answers 0 or the first error met (the end of a listing is none).
int list(i_dir& dir, const std::string& prefix, bool details, bool recursive)
{
    // A null iterator leaves its error on dir; once there is one, errors of the walk are found on
    // the iterator itself.
    std::unique_ptr<i_dir::iterator> entry(dir.iterate());
    if (!entry)
        return report(dir);
    // The walk has no separate end test: stepping past the last entry puts the iterator into the
    // failed state with fe_end, which the return below turns into 0.
    while (!entry->failed()) {
        const std::string name = prefix + utf8(entry->name());
        if (details)
            print_long(*entry, name);
        else
            std::printf("%s\n", name.c_str());
        // Fetching the details may have failed, and going on to next() would work on a failed
        // iterator. Breaking out lets the final return report the error.
        if (entry->failed())
            break;
        // A subdirectory is listed right after its own line and before its next sibling, with the
        // prefix growing on the way: inside "a", entry "b" prints as "a/b". The first error at any
        // depth stops the whole listing.
        if (recursive && entry->type() == ft_directory) {
            std::unique_ptr<i_dir> sub(dir.open_dir(entry.get()));
            if (!sub)
                return report(dir);
            const int status = list(*sub, name + "/", details, true);
            if (status != 0)
                return status;
        }
        entry->next();
    }
    return entry->error() == fe_end ? 0 : report(*entry);
}

std::unique_ptr<i_dir> open_dir(Session& session, const std::string& path)
{
    return std::unique_ptr<i_dir>(session.root->open_dir(volume_name(path).c_str()));
}

int command_ls(Session& session, const std::vector<std::string>& args)
{
    bool details = false, recursive = false;
    std::string path;
    bool have_path = false;
    // Flags may stand before or after the path, but they must be separate words: "-lR" matches
    // neither flag and is taken for the path. A second path is a usage error.
    for (const std::string& arg : args) {
        if (arg == "-l")
            details = true;
        else if (arg == "-R")
            recursive = true;
        else if (!have_path) {
            path = arg;
            have_path = true;
        } else
            return kExitUsage;
    }
    if (!have_path)
        return kExitUsage;
    auto dir = open_dir(session, path);
    if (!dir)
        return report(*session.root);
    return list(*dir, "", details, recursive);
}

int command_stat(Session& session, const std::string& path)
{
    std::string parent, leaf;
    split_path(path, parent, leaf);
    std::unique_ptr<i_dir::iterator> entry;
    std::unique_ptr<i_dir> dir;
    // The root has no parent to search, so its entry comes from self(), and the name shown is the
    // one that entry gives.
    if (leaf.empty() || leaf == "/" || leaf == "\\") {
        entry.reset(session.root->self());
        leaf = utf8(entry->name());
    } else {
        dir = open_dir(session, parent);
        if (!dir)
            return report(*session.root);
        entry.reset(dir->find(utf16(leaf).c_str()));
        if (!entry)
            return report(*dir);
    }
    if (entry->failed())
        return report(*entry);
    print_long(*entry, leaf);
    // Tested again because the accessors used by print_long may have failed after the entry was
    // found.
    return entry->failed() ? report(*entry) : 0;
}

int command_cat(Session& session, const std::string& path)
{
    // The 1 stands where command_hold passes its shared flag, so the file is opened for sharing;
    // the commands that write data pass 0.
    std::unique_ptr<si_file> file(session.root->open_file(volume_name(path).c_str(), 1));
    if (!file)
        return report(*session.root);
    std::vector<char> buffer(1 << 20);
    for (;;) {
        std::size_t done = 0;
        // Bytes delivered along with an error are written out before the error is reported. A read
        // that fills less than the 1 MiB buffer ends the copy, so after a full buffer without
        // error another read follows, even if it brings nothing.
        file->read(buffer.data(), buffer.size(), done);
        if (done > 0 && std::fwrite(buffer.data(), 1, done, stdout) != done)
            return fe_write;
        if (file->failed())
            return report(*file);
        if (done < buffer.size())
            return 0;
    }
}

// Copies SRC ("-" standard input) into out in writes of chunk bytes.
int copy_in(const std::string& source, o_file& out, std::size_t chunk)
{
    std::FILE* in = source == "-" ? stdin : std::fopen(source.c_str(), "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "fsdrv: cannot open %s: %s\n", source.c_str(), std::strerror(errno));
        return fe_invalid;
    }
    // chunk must not be 0: the loop ends when fread returns less than chunk, and no count is less
    // than 0.
    std::vector<char> buffer(chunk);
    int status = 0;
    for (;;) {
        // Each round passes on what was read as one write. With a chunk of 65536, a source of
        // 150000 bytes makes writes of 65536, 65536 and 18928. A source of exactly 131072 makes
        // two, and the third fread returns 0 and ends the loop.
        const std::size_t got = std::fread(buffer.data(), 1, chunk, in);
        if (got > 0) {
            std::size_t done = 0;
            out.write(buffer.data(), got, done);
            // A write that takes fewer bytes than offered without setting an error is reported as
            // fe_disk_full, so a short copy cannot pass for a complete one.
            if (out.failed() || done != got) {
                status = out.failed() ? report(out) : fe_disk_full;
                break;
            }
        }
        if (got < chunk)
            break;
    }
    // Standard input was not opened here and stays open for the rest of the process.
    if (in != stdin)
        std::fclose(in);
    return status;
}

int command_put(Session& session, const std::vector<std::string>& args)
{
    std::uint64_t chunk = 65536;
    std::size_t at = 0;
    if (args.size() >= 2 && args[0] == "--chunk") {
        // The buffer in copy_in is as large as the chunk, so the limit of 1 GiB bounds the
        // allocation. Zero is refused because that loop would not end.
        if (!number(args[1], &chunk) || chunk == 0 || chunk > (1u << 30))
            return kExitUsage;
        at = 2;
    }
    // at is 2 only when there are at least two arguments, so the subtraction cannot wrap.
    if (args.size() - at != 2)
        return kExitUsage;
    // FILE is created before copy_in opens SRC, and nothing here removes it again if the copy
    // fails.
    std::unique_ptr<o_file> out(session.root->create_file(volume_name(args[at + 1]).c_str(), 0));
    if (!out)
        return report(*session.root);
    const int status = copy_in(args[at], *out, static_cast<std::size_t>(chunk));
    // The flush runs only after a complete copy; otherwise the copy's own error is returned.
    return status != 0 ? status : flushed(*out);
}

std::unique_ptr<rio_file> open_rw(Session& session, const std::string& path)
{
    return std::unique_ptr<rio_file>(session.root->open_read_write(volume_name(path).c_str(), 0));
}

int command_write(Session& session, const std::vector<std::string>& args)
{
    std::uint64_t offset = 0;
    if (args.size() != 3 || !number(args[1], &offset))
        return kExitUsage;
    auto file = open_rw(session, args[0]);
    if (!file)
        return report(*session.root);
    // copy_in writes from the current position, so the offset must be set before it is called.
    file->seek(offset);
    const int status = copy_in(args[2], *file, 65536);
    return status != 0 ? status : flushed(*file);
}

int command_truncate(Session& session, const std::vector<std::string>& args)
{
    std::uint64_t length = 0;
    if (args.size() != 2 || !number(args[1], &length))
        return kExitUsage;
    auto file = open_rw(session, args[0]);
    if (!file)
        return report(*session.root);
    // No test is needed here: flushed skips the flush after a failed truncate and returns that
    // error.
    file->truncate(length);
    return flushed(*file);
}

// Runs one call on the root and reads the root's error straight afterwards, before another call
// can change it. f's own result is ignored, so f must leave its outcome on the root.
template <typename F>
int on_root(Session& session, F f)
{
    f(*session.root);
    return report(*session.root);
}

int command_touch(Session& session, const std::vector<std::string>& args)
{
    SetTimesRequest times;
    // The words arrive in the order modified, created, accessed. They are parsed as unsigned, so a
    // time written with a leading minus is a usage error.
    if (args.size() != 4 || !number(args[1], &times.modified) || !number(args[2], &times.created) ||
        !number(args[3], &times.accessed))
        return kExitUsage;
    std::unique_ptr<o_file> file(session.root->open_write(volume_name(args[0]).c_str(), 1));
    if (!file)
        return report(*session.root);
    file->query(&times);
    return report(*file);
}

int command_sectors(Session& session, const std::string& path)
{
    std::unique_ptr<si_file> file(session.root->open_file(volume_name(path).c_str(), 1));
    if (!file)
        return report(*session.root);
    auto* positioned = dynamic_cast<rio_file*>(file.get());
    const std::uint64_t length = file->size();
    // Asks for one sector per sector-sized step: a file of 1300 bytes with 512-byte sectors is
    // queried at 0, 512 and 1024 and prints three lines, an empty file none. The step comes from
    // the session, which must hold a nonzero sector size or the loop would not advance.
    for (std::uint64_t at = 0; at < length && !file->failed(); at += session.sector_size) {
        positioned->seek(at);
        SectorOfRequest sector;
        file->query(&sector);
        // A failed query leaves no sector worth printing; the loop ends and the return below
        // reports the error.
        if (file->failed())
            break;
        std::printf("%" PRIu64 "\n", sector.sector);
    }
    return report(*file);
}

int command_defrag(Session& session, const std::vector<std::string>& args)
{
    DefragmentRequest request;
    // The length is signed, so a negative number passes this check and is left for the driver to
    // judge.
    if (args.size() != 2 || !signed_number(args[1], &request.length))
        return kExitUsage;
    std::unique_ptr<o_file> file(session.root->open_write(volume_name(args[0]).c_str(), 1));
    if (!file)
        return report(*session.root);
    file->query(&request);
    return report(*file);
}

int command_shortname(Session& session, const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return kExitUsage;
    std::string parent, leaf;
    split_path(args[0], parent, leaf);
    auto dir = open_dir(session, parent);
    if (!dir)
        return report(*session.root);
    // The request holds bare pointers into these strings, so they need names of their own and must
    // live until the query has returned.
    const std::u16string name = utf16(leaf), short_name = utf16(args[1]);
    ShortNameRequest request;
    request.name = name.c_str();
    request.short_name = short_name.c_str();
    // The request goes to the parent directory and names the entry within it, so the error is read
    // from the directory as well.
    dir->query(&request);
    return report(*dir);
}

int command_first(Session& session, const std::vector<std::string>& args)
{
    if (args.empty() || args.size() > 2)
        return kExitUsage;
    const std::u16string first = utf16(args[0]);
    const std::u16string second = args.size() > 1 ? utf16(args[1]) : std::u16string();
    FilesFirstRequest request;
    request.first = first.c_str();
    // A null pointer, not an empty string, says that no second name was given.
    request.second = args.size() > 1 ? second.c_str() : nullptr;
    session.root->query(&request);
    return report(*session.root);
}

int command_hold(Session& session, const std::vector<std::string>& args)
{
    if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && args[2] != "shared"))
        return kExitUsage;
    // The flag goes to whichever open call the mode selects; without the word "shared" it is 0.
    const std::uint8_t shared = args.size() == 3 ? 1 : 0;
    const std::u16string name = volume_name(args[0]);
    file_object* handle = nullptr;
    if (args[1] == "r")
        handle = session.root->open_file(name.c_str(), shared);
    else if (args[1] == "w")
        handle = session.root->open_write(name.c_str(), shared);
    else if (args[1] == "rw")
        handle = session.root->open_read_write(name.c_str(), shared);
    else
        return kExitUsage;
    if (handle == nullptr)
        return report(*session.root);
    // The session takes ownership under the path exactly as typed, so a handle held as "a/b" is
    // not released by "/a/b". Holding the same text again replaces the earlier handle, which is
    // closed only after the new one has been opened.
    session.held[args[0]].reset(handle);
    return 0;
}

int command_script(Session& session, const std::string& source)
{
    std::ifstream file;
    std::istream* in = &std::cin;
    if (source != "-") {
        file.open(source);
        if (!file) {
            std::fprintf(stderr, "fsdrv: cannot open %s\n", source.c_str());
            return fe_invalid;
        }
        in = &file;
    }
    // Makes run_volume_command refuse a script within a script.
    session.in_script = true;
    std::string line;
    while (std::getline(*in, line)) {
        const std::vector<std::string> words = split_script_words(line);
        // A line without words prints no "= N", so results match the non-empty lines, not the line
        // numbers.
        if (words.empty())
            continue;
        int status;
        // hold and release exist only here, since handles are of use only between the lines of a
        // script. Releasing a path that is not held erases nothing and yields kExitUsage.
        if (words[0] == "hold")
            status = command_hold(session, {words.begin() + 1, words.end()});
        else if (words[0] == "release")
            status = words.size() == 2 && session.held.erase(words[1]) == 1 ? 0 : kExitUsage;
        else if (words[0] == "script" || !is_volume_command(words[0]))
            status = kExitUsage;
        else
            status = run_volume_command(session, words);
        std::fflush(stdout);
        std::printf("= %d\n", status);
        // Flushing after each result lets a program at the other end of a pipe read the answer
        // before it sends the next line.
        std::fflush(stdout);
    }
    // Handles the script did not release are closed here. The result is 0 even if single lines
    // failed, because their errors already stand in the "= N" lines.
    session.held.clear();
    return 0;
}

}  // namespace

// Looks at the name only. The list and the branches of run_volume_command have to agree: a name
// missing here never reaches its branch, and a name without a branch ends as a usage error.
bool is_volume_command(const std::string& command)
{
    static const char* const commands[] = {"label", "ls", "stat", "cat", "put", "write", "truncate", "mkdir",
                                           "rmdir", "rm", "mv", "attrib", "touch", "sectors", "defrag",
                                           "shortname", "first", "dmnt", "script"};
    for (const char* name : commands)
        if (command == name)
            return true;
    return false;
}

// words must hold at least the command; main and command_script both see to that. A known command
// with the wrong number of arguments matches no branch and falls through to kExitUsage at the end,
// as "stat" without a path does. Commands with options or several argument forms check their own
// count instead.
int run_volume_command(Session& session, const std::vector<std::string>& words)
{
    const std::string& command = words[0];
    const std::vector<std::string> args(words.begin() + 1, words.end());
    const std::size_t n = args.size();
    if (command == "label" && n == 0) {
        char16_t label[64] = {};
        session.root->get_label(label, 64);
        if (session.root->failed())
            return report(*session.root);
        std::printf("%s\n", utf8(label).c_str());
        return 0;
    }
    if (command == "ls")
        return command_ls(session, args);
    if (command == "stat" && n == 1)
        return command_stat(session, args[0]);
    if (command == "cat" && n == 1)
        return command_cat(session, args[0]);
    if (command == "put")
        return command_put(session, args);
    if (command == "write")
        return command_write(session, args);
    if (command == "truncate")
        return command_truncate(session, args);
    // In this and the next calls the string made by volume_name is a temporary that lives until
    // the call on root has finished, so its c_str() stays valid throughout.
    if (command == "mkdir" && n == 1)
        return on_root(session, [&](auto& root) { root.create_dir(volume_name(args[0]).c_str()); });
    if (command == "rmdir" && n == 1)
        return on_root(session, [&](auto& root) { root.remove_dir(volume_name(args[0]).c_str()); });
    if (command == "rm" && n == 1)
        return on_root(session, [&](auto& root) { root.remove_file(volume_name(args[0]).c_str()); });
    if (command == "mv" && n == 2)
        return on_root(session, [&](auto& root) {
            root.rename(volume_name(args[0]).c_str(), volume_name(args[1]).c_str());
        });
    if (command == "attrib" && n == 2) {
        std::uint64_t bits = 0;
        // Checked before the cast to 32 bits, which would otherwise turn 0x100000000 into 0 and
        // clear the attributes.
        if (!number(args[1], &bits) || bits > 0xFFFFFFFFu)
            return kExitUsage;
        return on_root(session, [&](auto& root) {
            root.set_attributes(volume_name(args[0]).c_str(), static_cast<std::uint32_t>(bits));
        });
    }
    if (command == "touch")
        return command_touch(session, args);
    if (command == "sectors" && n == 1)
        return command_sectors(session, args[0]);
    if (command == "defrag")
        return command_defrag(session, args);
    if (command == "shortname")
        return command_shortname(session, args);
    if (command == "first")
        return command_first(session, args);
    if (command == "dmnt" && n == 0) {
        // The same request main sends after a command; as a command of its own it lets a script
        // write the changes out between two lines.
        FlushVolumeRequest request;
        session.root->query(&request);
        return report(*session.root);
    }
    if (command == "script" && n == 1 && !session.in_script)
        return command_script(session, args[0]);
    return kExitUsage;
}

}  // namespace fsdrv
