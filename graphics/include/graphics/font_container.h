#pragma once
// The bitmap font container: one file of several fonts, each with glyph sets
// of up to 255 consecutive character codes within one 256-code page. All
// numbers in the file are little-endian and packed; the in-memory records
// below hold the same fields, parsed byte by byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr size_t kQmfHeaderSize = 148;
inline constexpr size_t kQmfChunkHeaderSize = 5;
inline constexpr size_t kQmfFontChunkSize = 87;
inline constexpr size_t kQmfDescriptionSize = 80;
inline constexpr size_t kQmfSetHeaderSize = 12;  // before the offset table
inline constexpr size_t kQmfGlyphHeaderSize = 5;
inline constexpr uint16_t kQmfNoGlyph = 0xFFFF;
inline constexpr uint8_t kQmfChunkFont = 1;
inline constexpr uint8_t kQmfChunkSet = 2;
inline constexpr uint32_t kQmfDefaultVersion = 257;
inline constexpr char16_t kQmfMagic[6] = {u'Q', u'M', u'F', u'1', u'0', 0};

// The file header (148 bytes).
struct QMF_HEADER {
    char16_t magic[6] = {};
    uint32_t version = 0;
    uint32_t file_size = 0;
    char16_t description[45] = {};
    uint8_t unused[30] = {};
    uint32_t chunk_count = 0;
    uint32_t chunk_total = 0;  // bytes of all chunks
};

// Font description (80 bytes at offset 6 of a font chunk).
struct QMF_FONT_DESCRIPTION {
    uint32_t size = kQmfDescriptionSize;
    uint8_t line_height = 0;
    uint8_t special = 0;       // non-zero: the font a request for the special font gets
    uint16_t weight = 0;       // above 699 counts as bold
    uint16_t unused1 = 0;
    uint32_t default_char = 0; // its glyph stands in for missing characters
    uint8_t ascent = 0;
    uint8_t depth = 1;         // 1: 1-bit glyphs; 8: one coverage byte per pixel
    uint8_t unused2[64] = {};
};

// Font chunk (87 bytes).
struct QMF_FONT_HEADER {
    uint32_t size = kQmfFontChunkSize;
    uint8_t type = kQmfChunkFont;
    uint8_t id = 0;            // 0 is not a valid id
    QMF_FONT_DESCRIPTION description;
    uint8_t flags = 0;         // kept, not read
};

// Parses a font description from its 80 stored bytes.
QMF_FONT_DESCRIPTION QmfParseDescription(const uint8_t* bytes);

// Bytes of a glyph's bitmap: 1-bit glyphs are one continuous bit stream,
// other depths one byte per pixel.
size_t QmfBitmapBytes(uint8_t depth, uint8_t width, uint8_t height);

class QMF_Glyph {
public:
    virtual ~QMF_Glyph() = default;

    int8_t x_bearing = 0;      // pen position to the bitmap's left column
    int8_t top = 0;            // baseline up to the bitmap's first row
    uint8_t advance = 0;       // 0 marks the glyph as missing
    uint8_t height = 0;
    uint8_t width = 0;
    int32_t offset = -1;       // in the set's glyph data
    const uint8_t* bits = nullptr;  // inside the set's glyph data
};

class QMF_Set {
public:
    virtual ~QMF_Set() = default;

    // The glyph at index code - first, or none.
    const QMF_Glyph* Find(uint32_t code) const;
    bool Owns(const QMF_Glyph* glyph) const;

    std::vector<std::unique_ptr<QMF_Glyph>> table;  // none where the offset was 0xFFFF
    std::vector<uint8_t> data;                      // own copy of the glyph data
    uint32_t first = 0;
    uint8_t count = 0;
    uint8_t number = 0;        // the high byte of the codes
};

class QMF_Font : public QMF_FONT_HEADER {
public:
    virtual ~QMF_Font() = default;

    // The glyph of a 16-bit code; the default glyph where there is no set,
    // no glyph or one with advance 0 (which may be none too).
    const QMF_Glyph* GetGlyph(uint32_t code) const;

    std::array<std::unique_ptr<QMF_Set>, 256> sets;
    const QMF_Glyph* default_glyph = nullptr;
};

class QMF_ChunkProcessor {
public:
    // chunk: the chunk's bytes, size: its size field.
    virtual bool ProcessChunk(const uint8_t* chunk, uint32_t size) = 0;

protected:
    ~QMF_ChunkProcessor() = default;
};

class QMF_Container : public QMF_ChunkProcessor, public QMF_HEADER {
public:
    QMF_Container();
    bool ProcessChunk(const uint8_t* chunk, uint32_t size) override;
    virtual ~QMF_Container() = default;
    virtual bool AddFont(const uint8_t* chunk, uint32_t size);
    virtual bool AddSet(const uint8_t* chunk, uint32_t size);

    // Reads a container held in memory. A container whose chunks or glyphs
    // reach outside `length` bytes is refused whole (nothing is added);
    // otherwise the chunks are walked, and fonts and sets read before a
    // failing chunk stay. Every refusal is traced with its reason.
    [[nodiscard]] bool Load(const uint8_t* data, size_t length);
    const QMF_Font* FindFont(uint8_t id) const;
    // The special request gets the first font marked special; any other the
    // first of exactly the requested weight.
    const QMF_Font* FindFontByDescription(const QMF_FONT_DESCRIPTION& request) const;

    // Newest first.
    std::vector<std::unique_ptr<QMF_Font>> fonts;

private:
    bool WalkChunks(const uint8_t* data);
    QMF_Font* FindFontToChange(uint8_t id);

    std::string fault_;  // why the last chunk failed
};

// Why a container held in memory cannot be read without reaching outside
// its bytes; empty when every chunk the walk reaches, and every glyph in
// them, lies inside.
std::string QmfBoundsFault(const uint8_t* data, size_t length);
