/*
 * Reads a gallery's command line into an Options record and supplies the non-blocking wait, the
 * window dump and the full repaint. Parsing stops at the first argument it cannot accept and
 * leaves fields already set as they are, so the record is meaningful only after a true result.
 */
#include "gallery_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/app_options.h"
#include "toolkit/window.h"
#include "widgets/window_dump.h"

namespace gallerydriver {
namespace {

constexpr int kMaxScreenSide = 4096;

// The trailing %c catches leftovers: "640x480" converts two items and passes, "640x480x" converts
// three and fails.
bool parse_size(const char* text, int* width, int* height) {
    char tail = 0;
    return std::sscanf(text, "%dx%d%c", width, height, &tail) == 2 && *width > 0 && *height > 0 &&
           *width <= kMaxScreenSide && *height <= kMaxScreenSide;
}

}  // namespace

// A null timeout, or one above zero, returns false at once, so only a zero timeout reaches
// GrWaitEvent.
bool poll_only(GrEvent* event, const GrTimeout* timeout) {
    if (timeout && timeout->seconds == 0 && timeout->milliseconds == 0) return GrWaitEvent(event, timeout);
    return false;
}

bool parse_options(int argc, char** argv, Options* options, bool allow_set) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (std::strcmp(arg, "--plain") == 0) {
            options->plain = true;
        } else if (std::strcmp(arg, "--dump") == 0) {
            options->dump = true;
        } else if (std::strcmp(arg, "--bpp") == 0 && has_value) {
            options->bpp = std::atoi(argv[++i]);
        } else if (std::strcmp(arg, "--size") == 0 && has_value) {
            if (!parse_size(argv[++i], &options->width, &options->height)) return false;
        } else if (std::strcmp(arg, "--scene") == 0 && has_value) {
            options->scene = argv[++i];
        } else if (std::strcmp(arg, "--out") == 0 && has_value) {
            options->out = argv[++i];
        } else if (std::strcmp(arg, "--events") == 0 && has_value) {
            options->events = argv[++i];
        } else if (std::strcmp(arg, "--log") == 0 && has_value) {
            options->log = argv[++i];
        } else if (allow_set && std::strcmp(arg, "--set") == 0 && has_value) {
            // Splits at the first equals sign: "A=b=c" gives the name "A" and the value "b=c",
            // "A=" gives an empty value, and "=b" fails for want of a name.
            const std::string pair = argv[++i];
            const size_t equals = pair.find('=');
            if (equals == std::string::npos || equals == 0) return false;
            options->sets.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
        } else if (IsAppOption(arg)) {
            ++i;  // the toolkit's, read by its start-up
        } else {
            return false;
        }
    }
    // atoi turns text without a number into 0, which the depth check refuses.
    return (options->bpp == 8 || options->bpp == 16 || options->bpp == 32) && options->width > 0 &&
           options->scene && options->out;
}

void print_dump(const FXApp& app) {
    std::fflush(stdout);
    std::fputs(windowdump::DumpWindows(app).c_str(), stdout);
    std::fflush(stdout);
}

void repaint_all(FXWindow* window) {
    window->resetBuffer();
    for (FXWindow* child = window->getFirst(); child; child = child->getNext()) repaint_all(child);
}

}  // namespace gallerydriver
