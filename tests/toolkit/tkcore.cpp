// A driver for the toolkit core's path, match, tree and PNG functions, for
// tests that let system tools judge the results.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/file_name_codec.h"
#include "toolkit/color_names.h"
#include "toolkit/file_match.h"
#include "toolkit/file_system.h"
#include "toolkit/memory.h"
#include "toolkit/png_io.h"
#include "toolkit/stream.h"
#include "toolkit/settings.h"
#include "toolkit/wide_path.h"

namespace {

// One text for two uses: --help prints it to standard output and exits with 0, a wrong call prints
// it to standard error and exits with 2.
const char kUsage[] =
    "usage: tkcore COMMAND ARGUMENTS\n"
    "  match PATTERN STRING [FLAGS]   print 1 when the string matches, else 0\n"
    "                                 (FLAGS: sum of 1 pathname, 2 noescape,\n"
    "                                 4 period, 8 leading dir, 16 case fold)\n"
    "  normalize PATH                 print the simplified path\n"
    "  relative BASE PATH             print the path relative to the base\n"
    "  modestring PATH                print the ten-character mode text\n"
    "  copytree SOURCE DEST [--overwrite]\n"
    "                                 copy a file or tree; exit 0 on success\n"
    "  png-decode FILE OUT.rgba       print width and height, write 8-bit RGBA rows\n"
    "  png-encode IN.rgba WIDTH HEIGHT OUT.png\n"
    "                                 write 8-bit RGBA rows as a PNG\n"
    "  settings-copy IN OUT           read a settings file as the user's own\n"
    "                                 and write it to OUT; exit 0 on success\n"
    "  colour NAME                    print the colour as eight hexadecimal\n"
    "                                 digits, alpha first (00000000: none)\n"
    "  colour-name VALUE              print the name of a colour given in\n"
    "                                 that form\n";

// Turns an argument's native bytes into a wide string. If the conversion gives nothing the result
// is an empty string, so the commands never handle a null.
FXWString argument(const char* bytes) {
    wide_name wide(from_native_name(bytes));
    return wide ? FXWString(wide.get()) : FXWString();
}

// Converts back to native bytes and prints one line. The result is the exit code, which lets main
// return it directly: 1 when the text cannot be converted, and then nothing is printed.
int print(const FXWString& text) {
    FXWString copy(text);
    native_name bytes(to_native_name(copy.getTerminatedBuffer()));
    if (!bytes) return 1;
    std::printf("%s\n", bytes.get());
    return 0;
}

// Decodes the whole image in memory before it opens the output, so an input that does not decode
// leaves an existing output file as it was.
int png_decode(const char* in, const char* out) {
    FXFileStream store;
    if (!store.open(argument(in), STREAM_LOAD)) {
        std::fprintf(stderr, "%s: cannot open\n", in);
        return 1;
    }
    uint8_t* pixels = nullptr;
    FXColor transparent = 0;
    int32_t width = 0, height = 0;
    const bool ok = fxreadpng(store, &pixels, transparent, width, height);
    // Closed before the result is looked at, so both outcomes close it.
    store.close();
    if (!ok) {
        std::fprintf(stderr, "%s: not a PNG that decodes\n", in);
        return 1;
    }
    // The sides are widened before they are multiplied. An image of 30000 by 30000 needs
    // 3,600,000,000 bytes, which is more than a 32-bit int holds.
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    FILE* file = std::fopen(out, "wb");
    // When the file did not open, the && stops before the write and the result is false.
    const bool written = file && std::fwrite(pixels, 1, size, file) == size;
    if (file && std::fclose(file) != 0) std::perror(out);
    // Freed ahead of the check below, so the failing path releases the pixels too.
    fxfree(&pixels);
    if (!written) {
        std::fprintf(stderr, "%s: cannot write\n", out);
        return 1;
    }
    std::printf("%d %d\n", width, height);
    return 0;
}

// Returns 2 for sides that are not usable numbers, which main turns into the usage text, and 1 for
// files that cannot be read or written.
int png_encode(const char* in, const char* width_text, const char* height_text, const char* out) {
    char* end = nullptr;
    const long width = std::strtol(width_text, &end, 10);
    // Text after the number, as in "12x", leaves end short of the NUL. Empty text parses as 0 and
    // fails the lower bound, and a number too big for long comes back as the largest long and
    // fails the upper one.
    if (*end != '\0' || width < 1 || width > kPngMaxSide) return 2;
    const long height = std::strtol(height_text, &end, 10);
    if (*end != '\0' || height < 1 || height > kPngMaxSide) return 2;
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    std::string pixels(size, '\0');
    FILE* file = std::fopen(in, "rb");
    // A file shorter than the sides call for is refused: 2 by 3 pixels need 24 bytes. Bytes beyond
    // that are not read.
    const bool read = file && std::fread(pixels.data(), 1, size, file) == size;
    if (file) std::fclose(file);
    if (!read) {
        std::fprintf(stderr, "%s: cannot read %zu bytes\n", in, size);
        return 1;
    }
    FXFileStream store;
    if (!store.open(argument(out), STREAM_SAVE)) {
        std::fprintf(stderr, "%s: cannot open\n", out);
        return 1;
    }
    const bool ok = fxwritepng(store, reinterpret_cast<const uint8_t*>(pixels.data()), 0,
                               static_cast<int32_t>(width), static_cast<int32_t>(height));
    // The close stands first so that it runs even when the encoding failed. Both must succeed for
    // an exit code of 0.
    return store.close() && ok ? 0 : 1;
}

int usage_error() {
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage_error();
    const std::string command = argv[1];
    // Counts what follows the command, so a command's own arguments start at argv[2]. A known
    // command with a wrong count matches no branch and ends at the usage error below.
    const int count = argc - 2;
    if (command == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "match" && (count == 2 || count == 3)) {
        char* end = nullptr;
        long flags = count == 3 ? std::strtol(argv[4], &end, 10) : 0;
        // The second test catches an empty argument, where end already points at a NUL and the
        // first test would accept it. Flags are a sum, so 17 asks for pathname and case fold
        // together.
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
    // The third argument counts only when it is exactly --overwrite, so count == 3 can serve as
    // the overwrite switch. Another word there falls through to the usage error.
    if (command == "copytree" && (count == 2 || (count == 3 && std::strcmp(argv[4], "--overwrite") == 0)))
        return FXFileSystem::copyTree(argument(argv[2]), argument(argv[3]), count == 3) ? 0 : 1;
    if (command == "png-decode" && count == 2) return png_decode(argv[2], argv[3]);
    if (command == "png-encode" && count == 4) {
        const int code = png_encode(argv[2], argv[3], argv[4], argv[5]);
        return code == 2 ? usage_error() : code;
    }
    if (command == "settings-copy" && count == 2) {
        FXSettings settings;
        // OUT is written from the loaded settings and is not a copy of IN's bytes. A failed load
        // returns before OUT is touched.
        if (!settings.loadText(argument(argv[2]), true)) {
            std::fprintf(stderr, "tkcore: %s: cannot be read\n", argv[2]);
            return 1;
        }
        if (!settings.saveText(argument(argv[3]))) {
            std::fprintf(stderr, "tkcore: %s: cannot be written\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (command == "colour" && count == 1) {
        // The padding to eight digits keeps a zero alpha visible, in the form colour-name takes
        // back.
        std::printf("%08x\n", static_cast<unsigned>(fxcolorbyname(argument(argv[2]))));
        return 0;
    }
    if (command == "colour-name" && count == 1) {
        // strtoul alone would also take spaces, a sign, a 0x prefix or fewer digits. "0x12abcd"
        // has eight characters but fails on the x. Eight hexadecimal digits always fit in 32 bits.
        if (std::strlen(argv[2]) != 8 || std::strspn(argv[2], "0123456789abcdefABCDEF") != 8) return usage_error();
        return print(fxcolorname(static_cast<FXColor>(std::strtoul(argv[2], nullptr, 16))));
    }
    return usage_error();
}
