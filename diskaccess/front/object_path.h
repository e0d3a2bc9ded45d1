#pragma once
// Object path names: a text name for the local computer, each of its disks
// and each partition that survives re-scans, made from disk signatures,
// volume identifiers and numbers. A path is a zero-terminated array of
// 32-bit characters, each holding one byte; clients keep one to find an
// object again.
//
// Paths come from clients and stored settings: a resolver reads nothing
// past the terminator, and an element that does not parse names nothing.
#include <cstdint>
#include <string>

class da_computer;
class holder;
class stddisk;

// The path of a computer (only the local one has one), a disk or a
// partition; empty when the object has none.
std::u32string da_build_computer_path(const da_computer* c);
std::u32string da_build_disk_path(const stddisk* d);
std::u32string da_build_holder_path(const holder* h);

// What a resolver found out beside its object: the path goes on beyond the
// level resolved, or another object matches too (or a disk was found by
// its number).
struct da_path_flags {
    bool more_follows = false;
    bool not_unique = false;
};

da_computer* da_parse_computer_path(const char32_t* path, da_path_flags* flags);
stddisk* da_parse_disk_path(const char32_t* path, da_path_flags* flags);
holder* da_parse_partition_path(const char32_t* path, da_path_flags* flags);

// How many elements the path has (each begins with a backslash), at most
// `limit`.
int da_path_elements(const char32_t* path, int limit);
