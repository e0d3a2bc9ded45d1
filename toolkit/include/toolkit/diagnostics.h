#pragma once
// Diagnostics on standard error. Toolkit callers word their texts as the
// class name, "::", the method name, ": " and a sentence with its line feed.
// Programming errors end the program with fxfatal; oddities it survives
// are reported with fxwarn.
#include <atomic>
#include <cstdint>

// Trace messages of a level below this one are written; 0 writes none.
extern std::atomic<uint32_t> fxtracelevel;

// Gives the text console back (safe on any thread, whoever holds the
// graphics lock), writes the text and aborts.
[[noreturn]] void fxfatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fxwarn(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fxprint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Written only when fxtracelevel is above the level.
void fxtracemsg(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Gives the text console back and reports the failed assertion; the caller
// continues.
void fxassertfail(const char* expression, const char* file, int line);

#define FXASSERT(expression) ((expression) ? static_cast<void>(0) : fxassertfail(#expression, __FILE__, __LINE__))
