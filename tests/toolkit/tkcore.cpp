// A driver for the toolkit core's path, match and tree functions, for tests
// that let system tools judge the results.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/file_name_codec.h"
#include "toolkit/file_match.h"
#include "toolkit/file_system.h"
#include "toolkit/wide_path.h"

namespace {

const char kUsage[] =
    "usage: tkcore COMMAND ARGUMENTS\n"
    "  match PATTERN STRING [FLAGS]   print 1 when the string matches, else 0\n"
    "                                 (FLAGS: sum of 1 pathname, 2 noescape,\n"
    "                                 4 period, 8 leading dir, 16 case fold)\n"
    "  normalize PATH                 print the simplified path\n"
    "  relative BASE PATH             print the path relative to the base\n"
    "  modestring PATH                print the ten-character mode text\n"
    "  copytree SOURCE DEST [--overwrite]\n"
    "                                 copy a file or tree; exit 0 on success\n";

FXWString argument(const char* bytes) {
    wide_name wide(from_native_name(bytes));
    return wide ? FXWString(wide.get()) : FXWString();
}

int print(const FXWString& text) {
    FXWString copy(text);
    native_name bytes(to_native_name(copy.getTerminatedBuffer()));
    if (!bytes) return 1;
    std::printf("%s\n", bytes.get());
    return 0;
}

int usage_error() {
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage_error();
    const std::string command = argv[1];
    const int count = argc - 2;
    if (command == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "match" && (count == 2 || count == 3)) {
        char* end = nullptr;
        long flags = count == 3 ? std::strtol(argv[4], &end, 10) : 0;
        if (count == 3 && (*end != '\0' || end == argv[4])) return usage_error();
        std::printf("%d\n", fxfilematch(argument(argv[2]), argument(argv[3]), static_cast<int>(flags)) ? 1 : 0);
        return 0;
    }
    if (command == "normalize" && count == 1) return print(FXFileSystem::normalize(argument(argv[2])));
    if (command == "relative" && count == 2)
        return print(FXFileSystem::toRelative(argument(argv[2]), argument(argv[3])));
    if (command == "modestring" && count == 1) {
        struct stat status;
        if (fxwlstat(argument(argv[2]), &status) != 0) {
            std::perror(argv[2]);
            return 1;
        }
        return print(fxmodestring(status.st_mode));
    }
    if (command == "copytree" && (count == 2 || (count == 3 && std::strcmp(argv[4], "--overwrite") == 0)))
        return FXFileSystem::copyTree(argument(argv[2]), argument(argv[3]), count == 3) ? 0 : 1;
    return usage_error();
}
