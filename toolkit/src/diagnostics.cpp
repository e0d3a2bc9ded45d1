#include "toolkit/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "graphics/console.h"

std::atomic<uint32_t> fxtracelevel{0};

namespace {

void write_diagnostic(const char* format, va_list args) {
    std::vfprintf(stderr, format, args);
    std::fflush(stderr);
}

}  // namespace

// The console restore touches no lock and frees nothing, so it is safe on a
// thread that does not hold the graphics lock; closing the whole screen
// from there would release a lock another thread holds.
void fxfatal(const char* format, ...) {
    GrConsoleRestoreText();
    va_list args;
    va_start(args, format);
    write_diagnostic(format, args);
    va_end(args);
    std::abort();
}

void fxwarn(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_diagnostic(format, args);
    va_end(args);
}

void fxprint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_diagnostic(format, args);
    va_end(args);
}

void fxtracemsg(uint32_t level, const char* format, ...) {
    if (fxtracelevel.load(std::memory_order_relaxed) <= level) return;
    va_list args;
    va_start(args, format);
    write_diagnostic(format, args);
    va_end(args);
}

void fxassertfail(const char* expression, const char* file, int line) {
    GrConsoleRestoreText();
    std::fprintf(stderr, "%s:%d: FXASSERT(%s) failed.\n", file, line, expression);
    std::fflush(stderr);
}
