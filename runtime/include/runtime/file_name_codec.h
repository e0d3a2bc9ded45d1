#pragma once
// The file-name codec: UTF-16 names to the bytes of a system call and back,
// without losing bytes the code page cannot decode. Such a byte b (0x80 to
// 0xFF) travels as the unit U+F880 + (b - 0x80) and comes out again as b,
// whatever the code page. Also small helpers for text in the process's
// default code page.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>

// Code page of file names; null means the process default. Set it before
// the first name is converted: the converter, once open, is kept.
extern const char* file_name_code_page;

// A new 8-bit NUL-terminated name, or null on a conversion failure; free it
// with free. An empty name gives an empty name.
char* to_native_name(const char16_t* name);
// A new UTF-16 NUL-terminated name, or null; free it with free.
char16_t* from_native_name(const char* name);

struct free_deleter {
    void operator()(void* p) const { std::free(p); }
};
using native_name = std::unique_ptr<char, free_deleter>;
using wide_name = std::unique_ptr<char16_t, free_deleter>;

// True once the file-name converter has been opened.
bool file_name_converter_open();

// Bytes in the default code page to UTF-16: true and out replaced, or false
// with out unchanged when a byte does not decode.
bool from_local_text(std::u16string& out, const char* bytes, std::size_t count);
// UTF-16 to the default code page: the byte count, or 0 when a character has
// no mapping or the text needs more than capacity bytes. Terminated when
// there is room for it.
std::size_t to_local_text(char* out, std::size_t capacity, const std::u16string& text);

// Case mapping in place with the default locale's rules.
void upper_case_ustring(std::u16string& text);
void lower_case_ustring(std::u16string& text);
