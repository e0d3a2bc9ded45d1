/*
 * Finds the program's resources and loads them into memory. A name is tried first as a file
 * relative to the captured working directory, then in a zip archive that is opened on first use
 * and kept. load_resource goes through resource_open_hook, so replacing the hook redirects
 * loading, the built-in images included if it is replaced before their first use. The archive
 * state is shared and is used only under its lock.
 */
#include "runtime/resources.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/file_name_codec.h"
#include "runtime/posix_dir.h"
#include "runtime/zip_file.h"

resource_opener resource_open_hook = open_resource;

namespace {

// Bytes of a file name as UTF-16 the way the file layer carries them:
// ASCII as is, other bytes as U+F880 + (byte - 0x80).
std::u16string carry_bytes(const std::string& bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    // Byte 0xC3, for example, becomes 0xF880 + 0x43 = U+F8C3. The loop variable is unsigned so
    // that bytes from 0x80 up do not turn negative.
    for (unsigned char b : bytes)
        out.push_back(b < 0x80 ? char16_t(b) : char16_t(0xF880 + (b - 0x80)));
    return out;
}

// The lock guards all the other members. Members are destroyed in reverse order, so directory must
// stay declared after stream.
struct ArchiveState {
    std::mutex lock;
    bool overridden = false;
    std::string executable;
    // Released at exit directory first, then the stream it reads.
    std::unique_ptr<ri_file> stream;
    std::unique_ptr<zip_file> directory;
};

ArchiveState& archive()
{
    static ArchiveState state;
    return state;
}

std::unique_ptr<ri_file> open_container(const std::u16string& path)
{
    std::unique_ptr<si_file> file(get_current_dir()->open_file(path.c_str()));
    if (!file)
        return nullptr;
    // The old pointer keeps ownership until the cast has succeeded, so a file without random
    // access is closed on the early return. Releasing it afterwards leaves exactly one owner.
    auto* random = dynamic_cast<ri_file*>(file.get());
    if (!random)
        return nullptr;
    file.release();
    return std::unique_ptr<ri_file>(random);
}

}  // namespace

const char16_t* exe_path_w()
{
    // Computed once and kept, so the returned pointer stays valid between calls.
    static const std::u16string path = carry_bytes(exe_path());
    return path.c_str();
}

// Drops the open archive, so the next lookup opens one for the given executable, or for the
// running one when null is passed.
void reset_resource_archive(const char* executable)
{
    ArchiveState& state = archive();
    std::lock_guard<std::mutex> hold(state.lock);
    // The directory reads through the stream and so has to go first.
    state.directory.reset();
    state.stream.reset();
    state.overridden = executable != nullptr;
    state.executable = executable ? executable : "";
}

i_file* open_resource_archive(const char16_t* name)
{
    ArchiveState& state = archive();
    std::lock_guard<std::mutex> hold(state.lock);
    if (!state.directory) {
        if (!state.stream) {
            std::u16string exe = state.overridden ? carry_bytes(state.executable) : std::u16string(exe_path_w());
            if (exe.empty())
                return nullptr;
            // For "/opt/app" this tries "/opt/app.dat" first, then the executable itself as the
            // archive. If neither opens, nothing is stored and the next call tries again.
            state.stream = open_container(exe + u".dat");
            if (!state.stream)
                state.stream = open_container(exe);
            if (!state.stream)
                return nullptr;
        }
        state.directory = std::make_unique<zip_file>(state.stream.get());
    }
    return state.directory->open_file(name);
}

i_file* open_resource(const char* name)
{
    if (!name)
        return nullptr;
    // Widened byte by byte: the name is looked up as given, not decoded.
    std::u16string wide;
    for (const char* p = name; *p; ++p)
        wide.push_back(static_cast<unsigned char>(*p));
    if (i_file* file = get_current_dir()->open_file(wide.c_str()))
        return file;
    return open_resource_archive(wide.c_str());
}

// The caller frees the result with free. Missing, empty or unsized resources give null and a size
// of 0.
void* load_resource(const char* name, std::size_t* size)
{
    if (size)
        *size = 0;
    std::unique_ptr<i_file> file(resource_open_hook(name));
    if (!file)
        return nullptr;
    auto* sized = dynamic_cast<sized_file*>(file.get());
    std::uint64_t total = sized ? sized->size() : 0;
    if (total == 0 || file->failed() || total > SIZE_MAX)
        return nullptr;
    // Zeroed, so that a short read hands out no stale bytes.
    void* buffer = std::calloc(static_cast<std::size_t>(total), 1);
    if (!buffer)
        return nullptr;
    std::size_t got = 0;
    // One read may return less than asked for, so it repeats until the total is reached or nothing
    // more comes. The size reported is what was actually read.
    while (got < total) {
        std::size_t n = 0;
        file->read(static_cast<char*>(buffer) + got, static_cast<std::size_t>(total) - got, n);
        if (n == 0)
            break;
        got += n;
    }
    if (size)
        *size = got;
    return buffer;
}

namespace {

struct Preloaded {
    std::unique_ptr<void, free_deleter> bytes;
    std::size_t size = 0;
};

// The first call loads both images, whichever is asked for, and even a failed load is remembered
// as null. The buffers belong to the statics, so callers must not free them.
const void* preloaded(const char* name, std::size_t* size)
{
    static const Preloaded icon = [] {
        Preloaded p;
        p.bytes.reset(load_resource("main16.png", &p.size));
        return p;
    }();
    static const Preloaded logo = [] {
        Preloaded p;
        p.bytes.reset(load_resource("quorvel_logo.png", &p.size));
        return p;
    }();
    const Preloaded& p = std::strcmp(name, "main16.png") == 0 ? icon : logo;
    if (size)
        *size = p.size;
    return p.bytes.get();
}

}  // namespace

const void* main_icon_image(std::size_t* size) { return preloaded("main16.png", size); }
const void* logo_image(std::size_t* size) { return preloaded("quorvel_logo.png", size); }
