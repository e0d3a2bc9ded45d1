// tktext: the text widget's search and wrapping on a file, on a
// framebuffer in memory with the application's normal font.
//
//   tktext find [--ignore-case] PATTERN START FILE
//   tktext rows WIDTH FILE
//   tktext --help
//
// find prints the position of the first match at or after START (-1 for
// none); rows prints the start of every row of the text wrapped at WIDTH
// pixels, one a line. FILE and PATTERN are UTF-8.
#include <unicode/locid.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "graphics/platform.h"
#include "graphics/screen.h"
#include "graphics/test_console.h"
#include "toolkit/app.h"
#include "toolkit/shell.h"
#include "widgets/text.h"

namespace {

constexpr int kUsageExit = 64;
constexpr uint32_t kIgnoreCaseMode = 4;

const char kUsage[] =
    "usage: tktext find [--ignore-case] PATTERN START FILE\n"
    "       tktext rows WIDTH FILE\n"
    "       tktext --help\n";

bool read_file(const char* path, FXWString* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    *text = FXWString::fromUTF8(bytes);
    return true;
}

bool parse_number(const char* text, int32_t* value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (!*text || *end || parsed < 0 || parsed > INT32_MAX) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    bool find = false;
    bool ignore_case = false;
    const char* pattern = nullptr;
    const char* path = nullptr;
    int32_t number = 0;
    if (argc >= 2 && std::strcmp(argv[1], "find") == 0) {
        int i = 2;
        if (i < argc && std::strcmp(argv[i], "--ignore-case") == 0) {
            ignore_case = true;
            ++i;
        }
        if (argc - i != 3 || !parse_number(argv[i + 1], &number)) {
            std::fputs(kUsage, stderr);
            return kUsageExit;
        }
        find = true;
        pattern = argv[i];
        path = argv[i + 2];
    } else if (argc == 4 && std::strcmp(argv[1], "rows") == 0 && parse_number(argv[2], &number) && number > 0) {
        path = argv[3];
    } else {
        std::fputs(kUsage, stderr);
        return kUsageExit;
    }
    FXWString content;
    if (!read_file(path, &content)) {
        std::fprintf(stderr, "tktext: %s cannot be read\n", path);
        return 1;
    }

    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    if (!GrSetPlatform(GrMemoryFramebuffer::Preset(640, 480, 32), std::make_unique<GrTestConsole>())) {
        std::fputs("tktext: the screen cannot be set up\n", stderr);
        return 1;
    }
    int status_code = 0;
    {
        FXApp app(FXWString(u"tktext"));
        int app_argc = 1;
        app.init(app_argc, argv);
        app.create();
        auto shell = std::make_unique<FXShell>(&app, 0, 0, 0, 640, 480);
        auto* text = new FXText(shell.get(), nullptr, 0, TEXT_WORDWRAP | TEXT_READONLY);
        shell->create();
        text->setText(content);
        if (find) {
            const FXWString wanted = FXWString::fromUTF8(pattern);
            std::printf("%d\n", text->findText(wanted, number, ignore_case ? kIgnoreCaseMode : 0));
        } else {
            const int32_t length = text->getLength();
            int32_t start = 0;
            while (start < length) {
                std::printf("%d\n", start);
                start = text->wrapEnd(start, number);
            }
            // The empty last row of an empty text or after a final line feed.
            if (length == 0 || text->getChar(length - 1) == u'\n') std::printf("%d\n", length);
        }
        if (std::fflush(stdout) != 0) status_code = 1;
        shell.reset();
        app.destroy();
    }
    return status_code;
}
