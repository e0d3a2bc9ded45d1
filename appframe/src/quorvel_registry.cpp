#include "appframe/quorvel_registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include "runtime/file.h"
#include "runtime/file_name_codec.h"
#include "runtime/message_catalogue.h"
#include "runtime/posix_dir.h"
#include "runtime/posix_file.h"
#include "runtime/replacement_file.h"
#include "runtime/resources.h"
#include "toolkit/diagnostics.h"
#include "toolkit/wide_path.h"

namespace {

// Reading takes this much of the file at a time: a long line must not
// cost a system call a byte.
constexpr size_t kSettingsReadChunk = size_t{64} << 10;

// What a settings handle stands for: one open file of the file layer.
struct SettingsFile {
    std::unique_ptr<i_file> in;
    std::unique_ptr<o_file> out;
    std::string target;     // writing: the file the new one replaces
    std::string temporary;  // writing: the new file until it is renamed
    std::string name;     // for warnings
    bool cut = false;     // reading: the last piece filled the buffer before its line ended
    // reading: what was read of the file and not yet handed out
    std::vector<char> chunk;
    size_t at = 0;
    size_t end = 0;
    int error_number = 0;  // writing: why the first write failed
};

SettingsFile* settings_file(FXSettingsHandle handle) { return reinterpret_cast<SettingsFile*>(handle); }

std::string settings_file_name(const FXWString& path) {
    FXWString copy(path);
    native_name bytes(to_native_name(copy.getTerminatedBuffer()));
    return bytes ? std::string(bytes.get()) : std::string();
}

// The next byte; false at the end or on an error, which the file then
// keeps. Bytes a read delivered are handed out even when it also failed.
bool read_settings_byte(SettingsFile& file, char* byte) {
    if (file.at == file.end) {
        i_file& in = *file.in;
        if (in.failed()) return false;
        if (file.chunk.empty()) file.chunk.resize(kSettingsReadChunk);
        size_t done = 0;
        in.read(file.chunk.data(), file.chunk.size(), done);
        if (!in.failed() && done == 0) in.set_error(fe_end);
        if (done == 0) return false;
        file.at = 0;
        file.end = done;
    }
    *byte = file.chunk[file.at++];
    return true;
}

enum class SettingsFileKind { kMissing, kUnreadable, kNotPlain, kPlain };

// Only a file that is not there may be made anew; a link that leads
// nowhere is the user's too.
SettingsFileKind settings_file_kind(const FXWString& path) {
    struct stat status;
    if (fxwlstat(path, &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? SettingsFileKind::kMissing : SettingsFileKind::kUnreadable;
    if (S_ISLNK(status.st_mode) && fxwstat(path, &status) != 0) return SettingsFileKind::kNotPlain;
    return S_ISREG(status.st_mode) ? SettingsFileKind::kPlain : SettingsFileKind::kNotPlain;
}

void write_settings_bytes(SettingsFile& settings, const char* bytes, size_t count) {
    o_file& file = *settings.out;
    if (count == 0 || file.failed()) return;
    size_t done = 0;
    errno = 0;
    file.write(bytes, count, done);
    if (!file.failed() && done < count) file.set_error(fe_disk_full);
    if (file.failed()) settings.error_number = errno != 0 ? errno : ENOSPC;
}

}  // namespace

FXQRegistry::FXQRegistry(const FXWString& application, const FXWString& vendor) : FXRegistry(application, vendor) {}

FXQRegistry::~FXQRegistry() = default;

FXWString FXQRegistry::settingsPath() {
    // A run that must neither read nor change the settings of the program
    // beside it (a test, a benchmark) names a file of its own.
    if (const char* given = std::getenv("WIPER_SETTINGS"); given && *given) {
        wide_name wide(from_native_name(given));
        if (wide) return FXWString(wide.get());
    }
    FXWString path(exe_path_w());
    path.append(FXWString(u".ini"));
    return path;
}

bool FXQRegistry::readAll() {
    kept_ = false;
    read_failed_ = false;
    const FXWString path = settingsPath();
    const SettingsFileKind kind = settings_file_kind(path);
    if (kind == SettingsFileKind::kMissing) return false;
    if (kind == SettingsFileKind::kPlain && loadText(path, true) && !read_failed_) return true;
    // What could not be read is never written over: the run goes on with
    // the defaults and whatever it reads, which stay in memory.
    kept_ = true;
    const icu::UnicodeString name = icu::UnicodeString::fromUTF8(settings_file_name(path));
    const icu::UnicodeString warning = kind == SettingsFileKind::kNotPlain ? Processor::format_message_text(1662, name)
                                                                           : Processor::format_message_text(1661, name);
    std::string text;
    warning.toUTF8String(text);
    fxwarn("%s\n", text.c_str());
    return false;
}

bool FXQRegistry::writeUser() {
    if (kept_) return false;  // readAll said so already
    write_error_ = 0;
    const FXWString path = settingsPath();
    const bool saved = saveText(path);
    if (saved) {
        setModified(false);
        return true;
    }
    // A folder missing or not writable, a read-only or full disk: the user
    // hears of it, once.
    const icu::UnicodeString name = icu::UnicodeString::fromUTF8(settings_file_name(path));
    const icu::UnicodeString reason = icu::UnicodeString::fromUTF8(std::strerror(write_error_ ? write_error_ : EIO));
    std::string text;
    Processor::format_message_text(1041, name, reason).toUTF8String(text);
    fxwarn("%s\n", text.c_str());
    return false;
}

void FXQRegistry::openForReading(FXSettingsHandle& handle, const FXWString& file) {
    handle = 0;
    FXWString path(file);
    auto opened = std::make_unique<SettingsFile>();
    opened->in.reset(get_current_dir()->open_file(path.getTerminatedBuffer()));
    if (!opened->in) return;
    opened->name = settings_file_name(file);
    handle = reinterpret_cast<FXSettingsHandle>(opened.release());
}

void FXQRegistry::openForWriting(FXSettingsHandle& handle, const FXWString& file) {
    handle = 0;
    auto opened = std::make_unique<SettingsFile>();
    opened->target = settings_file_name(file);
    // A new file no one else can have put in the way, renamed over the
    // settings once complete: neither a link nor a file planted at its name
    // (in a folder others may write) is ever written through.
    const int fd = Processor::create_replacement_file(opened->target, &opened->temporary);
    if (fd < 0) {
        write_error_ = errno;
        return;
    }
    opened->out.reset(new (std::nothrow) posix_file(fd));
    if (!opened->out) {
        ::close(fd);
        ::unlink(opened->temporary.c_str());
        write_error_ = ENOMEM;
        return;
    }
    opened->name = opened->target;
    handle = reinterpret_cast<FXSettingsHandle>(opened.release());
}

bool FXQRegistry::readLine(char* buffer, int32_t capacity, FXSettingsHandle handle) {
    if (capacity <= 0) return false;
    SettingsFile* file = settings_file(handle);
    if (!file || !file->in) {
        buffer[0] = '\0';
        return false;
    }
    int32_t stored = 0;
    bool consumed = false;
    bool ended = false;
    char byte = 0;
    while (stored < capacity - 1) {
        if (!read_settings_byte(*file, &byte)) {
            ended = true;
            break;
        }
        consumed = true;
        if (byte == '\n') {
            ended = true;
            break;
        }
        if (byte == '\0') {
            // The line's text ends here; what follows up to its end would
            // otherwise be joined to it from the next piece on.
            while (read_settings_byte(*file, &byte) && byte != '\n') {
            }
            ended = true;
            break;
        }
        if (byte == '\r') continue;
        buffer[stored++] = byte;
    }
    buffer[stored] = '\0';
    file->cut = !ended;
    return consumed;
}

bool FXQRegistry::readLineEnded(const char*, size_t, FXSettingsHandle handle) {
    const SettingsFile* file = settings_file(handle);
    return !file || !file->cut;
}

bool FXQRegistry::closeFile(FXSettingsHandle handle, bool reading) {
    std::unique_ptr<SettingsFile> file(settings_file(handle));
    if (!file) return true;
    if (reading) {
        // Stopped by anything but the file's end, the reading is not whole.
        if (file->in && file->in->failed() && file->in->error() != fe_end) read_failed_ = true;
        return true;
    }
    if (!file->out) return true;
    file->out->flush();
    bool written = !file->out->failed();
    if (!written && file->error_number == 0) file->error_number = errno != 0 ? errno : EIO;
    file->out.reset();
    // A link at the settings' name is replaced, never written through.
    if (written && ::rename(file->temporary.c_str(), file->target.c_str()) != 0) {
        file->error_number = errno;
        written = false;
    }
    if (written) return true;
    ::unlink(file->temporary.c_str());
    write_error_ = file->error_number;
    return false;
}

void FXQRegistry::writeText(const char* text, FXSettingsHandle handle) {
    SettingsFile* file = settings_file(handle);
    if (!file || !file->out) return;
    size_t length = 0;
    while (text[length]) ++length;
    write_settings_bytes(*file, text, length);
}

void FXQRegistry::writeNewline(FXSettingsHandle handle) {
    SettingsFile* file = settings_file(handle);
    if (file && file->out) write_settings_bytes(*file, "\n", 1);
}
