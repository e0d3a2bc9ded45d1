#pragma once
// The resource opener: every data file of the program is opened by name
// through one hook, whose one implementation looks in the working directory
// first and then in the resource archive (the executable's path followed by
// ".dat", else a zip appended to the executable).
#include <cstddef>

#include "runtime/file.h"

// Opens a resource for reading by 8-bit name; none when it is nowhere.
using resource_opener = i_file* (*)(const char* name);
extern resource_opener resource_open_hook;

// The default opener. The name's bytes are widened one by one (no code
// page): a relative name is looked up in the working directory of the file
// layer's root, then as an archive member.
i_file* open_resource(const char* name);

// A member of the resource archive, or none. The archive is opened on the
// first call and kept; when it cannot be opened the next call tries again.
i_file* open_resource_archive(const char16_t* name);

// The whole resource in a new buffer that the caller frees with free, or
// none (missing or empty). When size is given it receives the bytes read;
// bytes beyond a short read are zero.
void* load_resource(const char* name, std::size_t* size = nullptr);

// The executable's path as UTF-16, bytes above 0x7F carried as U+F880 +
// (byte - 0x80). Built once.
const char16_t* exe_path_w();

// Closes the resource archive, and makes later lookups take the archive
// beside (or appended to) `executable` in place of the running program;
// null goes back to the running program. For tests.
void reset_resource_archive(const char* executable);

// The two images the toolkit takes at start, loaded whole through the
// opener on first use and kept until exit: "main16.png" (the application's
// small icon) and "quorvel_logo.png" (the logo). None when missing; size,
// when given, receives the byte count.
const void* main_icon_image(std::size_t* size = nullptr);
const void* logo_image(std::size_t* size = nullptr);
