// PNG reading and writing, judged by ImageMagick and pngcheck through the
// tkcore driver, and refusals of damaged or oversized files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "toolkit/memory.h"
#include "toolkit/png_io.h"
#include "toolkit/stream.h"

namespace png_io_test {

namespace {

using wipertest::run_captured;
using wipertest::shell_quote;

// A file that cannot be opened gives an empty string, so a missing output shows up as a failed
// comparison.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before a
// command reads it.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Fixture for the tests that need outside programs. A skip in SetUp keeps the test body from
// running, and each test works in a temporary directory of its own.
class PngTools : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"convert", "compare", "pngcheck"})
            if (!wipertest::have_program(tool)) GTEST_SKIP() << tool << " is missing (imagemagick, pngcheck)";
    }
    // Runs a command that must succeed; its output.
    std::string Run(const std::string& command) {
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value;
        // after a failure the caller still gets the output.
        std::string output;
        EXPECT_EQ(run_captured(command, &output), 0) << command << "\n" << output;
        return output;
    }
    // Gives the raw pixels as the toolkit decodes them, four bytes each in the order R, G, B, A.
    // Each call overwrites the same decoded.rgba.
    std::string Decode(const std::string& png) {
        const std::string out = dir.file("decoded.rgba");
        Run(shell_quote(TKCORE_PATH) + " png-decode " + shell_quote(png) + " " + shell_quote(out));
        return ReadFile(out);
    }
    wipertest::TempDir dir;
};

struct Kind {
    const char* name;
    const char* make;  // convert arguments that write the file named last
};

TEST_F(PngTools, DecodesLikeImageMagick) {
    // Small odd sizes exercise the row handling: nine grey pixels of 2 bits take 18 bits, so the
    // third byte of a row is mostly padding.
    const Kind kinds[] = {
        {"palette", "-size 7x5 gradient:red-blue -type Palette PNG8:"},
        {"grey2", "-size 9x3 gradient: -define png:bit-depth=2 -define png:color-type=0 PNG:"},
        // A grey file with a tRNS chunk: black is transparent.
        {"grey-trns",
         "-size 4x3 xc:gray50 -fill black -draw 'point 1 1' -transparent black "
         "-define png:color-type=0 -define png:bit-depth=8 PNG:"},
        {"interlaced", "-size 8x6 gradient:yellow-navy -depth 8 -interlace PNG PNG24:"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string png = dir.file(std::string(kind.name) + ".png");
        // make ends in a format prefix such as PNG8:, so the quoted path must follow it without a
        // space.
        Run("convert " + std::string(kind.make) + shell_quote(png));
        EXPECT_EQ(Decode(png), Run("convert " + shell_quote(png) + " -depth 8 rgba:-"));
    }
    // Makes sure the sample really carries a tRNS chunk; without one, the comparison above would
    // pass and leave that case untested.
    EXPECT_NE(Run("pngcheck -v " + shell_quote(dir.file("grey-trns.png"))).find("tRNS"), std::string::npos);
    // The transparent grey came out with alpha 0, the rest opaque.
    const std::string trns = Decode(dir.file("grey-trns.png"));
    // Guards the indexing below. In rows of four, pixel (1, 1) is number 5 and its alpha is byte 5
    // * 4 + 3 = 23.
    ASSERT_EQ(trns.size(), 4u * 3 * 4);
    EXPECT_EQ(static_cast<uint8_t>(trns[(1 * 4 + 1) * 4 + 3]), 0);
    EXPECT_EQ(static_cast<uint8_t>(trns[3]), 255);
}

TEST_F(PngTools, SixteenBitKeepsTheHighBytes) {
    const std::string png = dir.file("rgb16.png");
    Run("convert -size 5x7 gradient:red-blue " + std::string("PNG48:") + shell_quote(png));
    const std::string wide = Run("convert " + shell_quote(png) + " -depth 16 -endian MSB rgba:-");
    std::string high;
    // With the most significant byte first, the even offsets hold the high bytes: 35 pixels of 8
    // bytes shrink from 280 bytes to 140, the size of the 8-bit result.
    for (size_t i = 0; i < wide.size(); i += 2) high += wide[i];
    EXPECT_EQ(Decode(png), high);
}

TEST_F(PngTools, WrittenFilePassesPngcheckAndMatchesItsSource) {
    // Each channel varies in its own way, so swapped channels or rows would show. The values fit a
    // byte: 12 * 19 = 228, 5 * 40 = 200, and alpha falls from 255 to 171.
    const int width = 13, height = 6;
    std::string pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels += {static_cast<char>(x * 19), static_cast<char>(y * 40), static_cast<char>(x * y), static_cast<char>(255 - x * 7)};
    const std::string raw = dir.file("source.rgba"), png = dir.file("written.png");
    WriteFile(raw, pixels);
    // Raw pixels carry no dimensions, so width and height go on the command line and must match
    // the constants above.
    Run(shell_quote(TKCORE_PATH) + " png-encode " + shell_quote(raw) + " 13 6 " + shell_quote(png));
    const std::string check = Run("pngcheck -v " + shell_quote(png));
    EXPECT_NE(check.find("13 x 6 image, 32-bit RGB+alpha, non-interlaced"), std::string::npos) << check;
    std::string output;
    // compare prints the count of differing pixels on standard error.
    run_captured("compare -metric AE -size 13x6 -depth 8 rgba:" + shell_quote(raw) + " " + shell_quote(png) +
                     " null: 2>&1",
                 &output);
    EXPECT_EQ(output, "0");
    // compare judged the file with another decoder; this closes the round trip through the
    // toolkit's own.
    EXPECT_EQ(Decode(png), pixels);
}

TEST_F(PngTools, TruncatedFileFails) {
    const std::string png = dir.file("whole.png"), cut = dir.file("cut.png");
    Run("convert -size 64x64 gradient:red-blue PNG24:" + shell_quote(png));
    Run("head -c 100 " + shell_quote(png) + " > " + shell_quote(cut));
    std::string output;
    // Exit code 1 is the driver's refusal; a crash would end with another status.
    EXPECT_EQ(run_captured(shell_quote(TKCORE_PATH) + " png-decode " + shell_quote(cut) + " " +
                               shell_quote(dir.file("out.rgba")),
                           &output),
              1)
        << output;
}

// ---- refusals, without the tools

// A small valid PNG made by the writer.
std::string SmallPng(int32_t width = 3, int32_t height = 2) {
    // Widened before multiplying, so the product is not computed in 32 bits. Every byte is 0x5A,
    // which lets a reader check any channel.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0x5A);
    FXMemoryStream store;
    store.open(STREAM_SAVE);
    EXPECT_TRUE(fxwritepng(store, pixels.data(), 0, width, height));
    const std::string bytes(reinterpret_cast<const char*>(store.data()), store.getPosition());
    store.close();
    return bytes;
}

// Offset of the chunk's length field; npos when absent.
size_t FindChunk(const std::string& png, const char* type) {
    // Chunks start after the 8-byte signature, and each takes 12 bytes for length, type and CRC
    // besides its data. IHDR with 13 bytes of data sits at 8, so the next chunk is at 33. The loop
    // condition keeps the reads of length and type inside the string.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
                                (uint32_t(uint8_t(png[at + 2])) << 8) | uint8_t(png[at + 3]);
        if (png.compare(at + 4, 4, type) == 0) return at;
        at += 12 + length;
    }
    return std::string::npos;
}

// Overwrites four bytes in place, highest first: 100000 becomes 00 01 86 A0. The string must
// already reach to at + 4.
void PutBig32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// Recomputes a chunk's CRC after its data changed.
void FixCrc(std::string& png, size_t at, uint32_t length) {
    // The CRC covers the four type bytes and the data but not the length field, and is stored
    // right after the data.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
    PutBig32(png, at + 8 + length, static_cast<uint32_t>(crc));
}

// Wraps the reader and checks its contract on both outcomes: a refusal leaves all three outputs as
// they were, and a success hands over a buffer that is released with fxfree.
bool Decodes(const std::string& png, int32_t* width = nullptr) {
    uint8_t* pixels = reinterpret_cast<uint8_t*>(1);  // must stay untouched on failure
    int32_t w = -7, h = -7;
    const bool ok = fxreadpngdata(png.data(), png.size(), &pixels, w, h);
    if (ok) {
        if (width) *width = w;
        fxfree(&pixels);
    } else {
        EXPECT_EQ(pixels, reinterpret_cast<uint8_t*>(1));
        EXPECT_EQ(w, -7);
        EXPECT_EQ(h, -7);
    }
    return ok;
}

TEST(PngRead, RefusesDamagedAndOversizedFiles) {
    const std::string good = SmallPng();
    int32_t width = 0;
    ASSERT_TRUE(Decodes(good, &width));
    EXPECT_EQ(width, 3);

    // Signature and IHDR take 33 bytes, so a cut at 40 falls inside the header of the next chunk.
    EXPECT_FALSE(Decodes(good.substr(0, 40)));
    // IEND takes 12 bytes; the thirteenth is the last byte of the chunk before it.
    EXPECT_FALSE(Decodes(good.substr(0, good.size() - 13)));  // no IEND
    EXPECT_FALSE(Decodes(""));
    EXPECT_FALSE(Decodes("not a png at all"));

    std::string huge = good;
    const size_t ihdr = FindChunk(huge, "IHDR");
    ASSERT_NE(ihdr, std::string::npos);
    // Width and height are the first two fields of the IHDR data. At four bytes a pixel this
    // picture would need 40 billion bytes; the CRC is then put right so that the checksum is no
    // ground for the refusal.
    PutBig32(huge, ihdr + 8, 100000);
    PutBig32(huge, ihdr + 12, 100000);
    FixCrc(huge, ihdr, 13);
    EXPECT_FALSE(Decodes(huge));

    // The compressed rows broken, the chunk's checksum right: the inflater
    // itself meets the damage.
    std::string damaged = good;
    const size_t idat = FindChunk(damaged, "IDAT");
    ASSERT_NE(idat, std::string::npos);
    // Reads only the low byte of the length, which is enough while the IDAT data stays below 256
    // bytes, as for this 3 by 2 picture.
    const uint32_t length = static_cast<uint32_t>(uint8_t(damaged[idat + 3]));
    // Starts at 2 to keep the two-byte zlib header intact, so the damage lies in the compressed
    // data behind it.
    for (uint32_t i = 2; i < length; ++i) damaged[idat + 8 + i] = static_cast<char>(0xFF);
    FixCrc(damaged, idat, length);
    EXPECT_FALSE(Decodes(damaged));
}

TEST(PngRead, MemoryDataIsReadWithinItsSize) {
    // The same bytes with a length that stops short fail, although the
    // memory beyond the given length holds the rest of the file.
    const std::string good = SmallPng(40, 30);
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    // Twenty bytes short leaves out IEND and the 8 bytes before it.
    EXPECT_FALSE(fxreadpngdata(good.data(), good.size() - 20, &pixels, width, height));
    EXPECT_EQ(pixels, nullptr);
    ASSERT_TRUE(fxreadpngdata(good.data(), good.size(), &pixels, width, height));
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);
    EXPECT_EQ(pixels[0], 0x5A);
    fxfree(&pixels);
}

TEST(PngWrite, RefusesEmptyPictures) {
    uint8_t pixel[4] = {};
    FXMemoryStream store;
    store.open(STREAM_SAVE);
    // The pixel pointer is valid here, so the zero width alone must cause the refusal; the next
    // call has a good size and no pixels.
    EXPECT_FALSE(fxwritepng(store, pixel, 0, 0, 1));
    EXPECT_FALSE(fxwritepng(store, nullptr, 0, 1, 1));
    store.close();
}

}  // namespace

}  // namespace png_io_test
