#include "appframe/quorvel_registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "runtime/file.h"
#include "runtime/file_name_codec.h"
#include "runtime/message_catalogue.h"
#include "runtime/posix_dir.h"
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
    FXWString target;     // writing: the file the new one replaces
    FXWString temporary;  // writing: the new file until it is renamed
    std::string name;     // for warnings
    bool cut = false;     // reading: the last piece filled the buffer before its line ended
    // reading: what was read of the file and not yet handed out
    std::vector<char> chunk;
    size_t at = 0;
    size_t end = 0;
    // writing: the permissions of the file replaced, which the new one keeps
    bool keep_mode = false;
    mode_t mode = 0;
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

void write_settings_bytes(o_file& file, const char* bytes, size_t count) {
    if (count == 0) return;
    size_t done = 0;
    file.write(bytes, count, done);
    if (!file.failed() && done < count) file.set_error(fe_disk_full);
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
    if (kept_) return false;
    const bool saved = saveText(settingsPath());
    if (saved) setModified(false);
    return saved;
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
    opened->target = file;
    opened->temporary = file;
    opened->temporary.append(FXWString::fromUTF8(".new" + std::to_string(::getpid())));
    struct stat status;
    if (fxwstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
        opened->keep_mode = true;
        opened->mode = status.st_mode & 07777;
    }
    // Made where nothing stands: whatever is at the name (left by a run
    // that died, or a link put there in a folder others may write) is
    // neither written through nor renamed over the settings.
    posix_dir* dir = get_current_dir();
    dir->remove_file(opened->temporary.getTerminatedBuffer());
    dir->clear_error();
    opened->out.reset(dir->create_new(opened->temporary.getTerminatedBuffer()));
    if (!opened->out) return;
    opened->name = settings_file_name(file);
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
    const bool written = !file->out->failed();
    file->out.reset();
    // Settings kept private stay so; a file system without permissions
    // has nothing to keep.
    if (written && file->keep_mode) (void)fxwchmod(file->temporary, file->mode);
    posix_dir* dir = get_current_dir();
    if (written) {
        dir->clear_error();
        dir->rename(file->temporary.getTerminatedBuffer(), file->target.getTerminatedBuffer());
        if (!dir->failed()) return true;
    }
    dir->remove_file(file->temporary.getTerminatedBuffer());
    dir->clear_error();
    fxwarn("%s: the settings cannot be written.\n", file->name.c_str());
    return false;
}

void FXQRegistry::writeText(const char* text, FXSettingsHandle handle) {
    SettingsFile* file = settings_file(handle);
    if (!file || !file->out) return;
    size_t length = 0;
    while (text[length]) ++length;
    write_settings_bytes(*file->out, text, length);
}

void FXQRegistry::writeNewline(FXSettingsHandle handle) {
    SettingsFile* file = settings_file(handle);
    if (file && file->out) write_settings_bytes(*file->out, "\n", 1);
}
