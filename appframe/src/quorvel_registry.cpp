#include "appframe/quorvel_registry.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "runtime/file.h"
#include "runtime/file_name_codec.h"
#include "runtime/posix_dir.h"
#include "runtime/resources.h"
#include "toolkit/diagnostics.h"

namespace {

// What a settings handle stands for: one open file of the file layer.
struct SettingsFile {
    std::unique_ptr<i_file> in;
    std::unique_ptr<o_file> out;
    FXWString target;     // writing: the file the new one replaces
    FXWString temporary;  // writing: the new file until it is renamed
    std::string name;     // for warnings
    bool cut = false;     // reading: the last piece filled the buffer before its line ended
};

SettingsFile* settings_file(FXSettingsHandle handle) { return reinterpret_cast<SettingsFile*>(handle); }

std::string settings_file_name(const FXWString& path) {
    FXWString copy(path);
    native_name bytes(to_native_name(copy.getTerminatedBuffer()));
    return bytes ? std::string(bytes.get()) : std::string();
}

// One byte; false at the end or on an error, which the file then keeps.
bool read_settings_byte(i_file& file, char* byte) {
    size_t done = 0;
    file.read(byte, 1, done);
    if (!file.failed() && done == 0) file.set_error(fe_end);
    return !file.failed();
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

bool FXQRegistry::readAll() { return loadText(settingsPath(), true); }

bool FXQRegistry::writeUser() {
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
    opened->temporary.append(FXWString(u".new"));
    opened->temporary.append(FXWString::fromInt(static_cast<int32_t>(::getpid()), 10));
    opened->out.reset(get_current_dir()->create_file(opened->temporary.getTerminatedBuffer()));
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
    i_file& in = *file->in;
    int32_t stored = 0;
    bool consumed = false;
    bool ended = false;
    char byte = 0;
    while (stored < capacity - 1) {
        if (!read_settings_byte(in, &byte)) {
            ended = true;
            break;
        }
        consumed = true;
        if (byte == '\n') {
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
    if (reading || !file->out) return true;
    file->out->flush();
    const bool written = !file->out->failed();
    file->out.reset();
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
