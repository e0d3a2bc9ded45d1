/*
 * Loads a bitmap font container from a byte buffer and answers font and glyph lookups in it. Load
 * checks the header, lets QmfBoundsFault test the chunk sizes and glyph offsets, copies the header
 * fields and then walks the chunks. The walk builds fonts, and glyph sets whose glyphs point into
 * the set's own copy of the chunk data. These building steps read without bounds checks of their
 * own, so they rely on that test having passed. A refusal goes to the trace with its reason, and
 * Load returns false.
 */
#include "graphics/font_container.h"

#include <cstring>
#include <map>

#include "runtime/le_bytes.h"
#include "runtime/trace.h"

namespace {

constexpr uint32_t kTraceFacility = 5;
constexpr uint32_t kTraceContainerRefused = 1;

void Refuse(const std::string& reason) {
    Processor::trace(3, kTraceFacility, kTraceContainerRefused,
                     ("Font container refused: " + reason).c_str());
}

std::string ChunkText(uint32_t index) { return "chunk " + std::to_string(index); }

// Checks one glyph-set chunk's offset table and glyphs against the chunk.
std::string SetFault(const uint8_t* chunk, uint32_t size, uint8_t depth, uint32_t index) {
    // The count is a single byte, so the table of two-byte offsets takes at most 510 bytes and the
    // sum cannot wrap.
    uint32_t count = chunk[11];
    uint32_t table_end = kQmfSetHeaderSize + 2 * count;
    if (table_end > size) return ChunkText(index) + ": the glyph offsets reach past the chunk";
    size_t data_length = size - table_end;
    const uint8_t* data = chunk + table_end;
    for (uint32_t k = 0; k < count; ++k) {
        uint16_t offset = Processor::Get16(chunk + kQmfSetHeaderSize + 2 * k);
        if (offset == kQmfNoGlyph) continue;
        // Offsets count from the end of the table, not from the chunk start. The glyph header must
        // fit before its height and width bytes are read to size the bitmap.
        bool inside = offset + kQmfGlyphHeaderSize <= data_length;
        if (inside) {
            const uint8_t* glyph = data + offset;
            inside = offset + kQmfGlyphHeaderSize + QmfBitmapBytes(depth, glyph[4], glyph[3]) <= data_length;
        }
        if (!inside) return ChunkText(index) + ": glyph " + std::to_string(k) + " lies past the chunk";
    }
    return {};
}

}  // namespace

// Reads each field at its own byte position, so padding in the struct has no influence. The caller
// must have checked that the bytes are there.
QMF_FONT_DESCRIPTION QmfParseDescription(const uint8_t* bytes) {
    QMF_FONT_DESCRIPTION d;
    d.size = Processor::Get32(bytes);
    d.line_height = bytes[4];
    d.special = bytes[5];
    d.weight = Processor::Get16(bytes + 6);
    d.unused1 = Processor::Get16(bytes + 8);
    d.default_char = Processor::Get32(bytes + 10);
    d.ascent = bytes[14];
    d.depth = bytes[15];
    std::memcpy(d.unused2, bytes + 16, sizeof d.unused2);
    return d;
}

// One-bit glyphs are packed without padding between rows: 5 by 7 gives 35 pixels, and (35 + 7) / 8
// is 5 bytes. Other depths take one byte per pixel, here 35.
size_t QmfBitmapBytes(uint8_t depth, uint8_t width, uint8_t height) {
    size_t pixels = static_cast<size_t>(width) * height;
    return depth == 1 ? (pixels + 7) / 8 : pixels;
}

// Returns an empty string when the chunks can be walked, otherwise the reason for refusing them.
std::string QmfBoundsFault(const uint8_t* data, size_t length) {
    if (length < kQmfHeaderSize) return "the file is shorter than its header";
    uint32_t count = Processor::Get32(data + 140);
    uint64_t total = Processor::Get32(data + 144);
    std::map<uint8_t, uint8_t> depths;  // of the last font read with each id
    uint64_t sum = 0;
    size_t position = kQmfHeaderSize;
    // The same chunks the walk reaches: it stops once the sizes pass the total.
    for (uint32_t i = 0; i < count && sum <= total; ++i) {
        // The position never passes the length, because each size was held against the bytes left,
        // so this subtraction cannot wrap.
        if (length - position < kQmfChunkHeaderSize) return ChunkText(i) + " starts outside the file";
        const uint8_t* chunk = data + position;
        uint32_t size = Processor::Get32(chunk);
        if (size < kQmfChunkHeaderSize) return ChunkText(i) + " has a size below its own header";
        if (size > length - position) return ChunkText(i) + " reaches outside the file";
        if (chunk[4] == kQmfChunkFont) {
            if (size < kQmfFontChunkSize) return ChunkText(i) + " is shorter than a font header";
            // A later font with the same id replaces the depth, matching FindFontToChange, which
            // finds the newest font first. The depth is byte 15 of the description, which starts
            // at byte 6.
            depths[chunk[5]] = chunk[6 + 15];
        } else if (chunk[4] == kQmfChunkSet) {
            if (size < kQmfSetHeaderSize) return ChunkText(i) + " is shorter than a glyph-set header";
            // A set for a font not read yet ends the walk before it is built.
            auto font = depths.find(chunk[5]);
            if (font != depths.end()) {
                std::string fault = SetFault(chunk, size, font->second, i);
                if (!fault.empty()) return fault;
            }
        }
        sum += size;
        position += size;
    }
    return {};
}

const QMF_Glyph* QMF_Set::Find(uint32_t code) const {
    // Signed 64-bit arithmetic makes a code below the first one negative instead of huge: with
    // first 32, code 65 gives slot 33 and code 31 gives -1. A slot without a glyph also yields
    // null.
    int64_t index = static_cast<int64_t>(code) - first;
    if (index < 0 || index >= count || static_cast<size_t>(index) >= table.size()) return nullptr;
    return table[static_cast<size_t>(index)].get();
}

bool QMF_Set::Owns(const QMF_Glyph* glyph) const {
    for (const auto& own : table)
        if (own.get() == glyph) return true;
    return false;
}

// Bits 8 to 15 of the code choose the set, so 0x0141 looks in set 1. A glyph with advance 0 counts
// as missing. The result is null when there is no default glyph either.
const QMF_Glyph* QMF_Font::GetGlyph(uint32_t code) const {
    const QMF_Set* set = sets[(code >> 8) & 0xFF].get();
    const QMF_Glyph* glyph = set ? set->Find(code) : nullptr;
    if (glyph && glyph->advance != 0) return glyph;
    return default_glyph;
}

QMF_Container::QMF_Container() {
    std::memcpy(magic, kQmfMagic, sizeof magic);
    version = kQmfDefaultVersion;
    static constexpr char16_t kDescription[] = u"Bitmap font container";
    std::memcpy(description, kDescription, sizeof kDescription);
}

bool QMF_Container::ProcessChunk(const uint8_t* chunk, uint32_t size) {
    switch (chunk[4]) {
    case kQmfChunkFont: return AddFont(chunk, size);
    case kQmfChunkSet: return AddSet(chunk, size);
    // Chunks of other types are accepted and ignored; the walk steps over them by their size.
    default: return true;
    }
}

bool QMF_Container::AddFont(const uint8_t* chunk, uint32_t size) {
    auto font = std::make_unique<QMF_Font>();
    font->size = size;
    font->type = chunk[4];
    font->id = chunk[5];
    font->description = QmfParseDescription(chunk + 6);
    font->flags = chunk[86];
    bool valid = font->id != 0;
    // Inserting at the front lets a later font hide an earlier one with the same id, since the
    // searches take the first match.
    fonts.insert(fonts.begin(), std::move(font));
    if (!valid) fault_ = "a font has the id 0";
    return valid;
}

QMF_Font* QMF_Container::FindFontToChange(uint8_t id) {
    for (auto& font : fonts)
        if (font->id == id) return font.get();
    return nullptr;
}

bool QMF_Container::AddSet(const uint8_t* chunk, uint32_t size) {
    QMF_Font* font = FindFontToChange(chunk[5]);
    if (!font) {
        fault_ = "a glyph set of font " + std::to_string(chunk[5]) + " comes before the font";
        return false;
    }
    auto set = std::make_unique<QMF_Set>();
    set->number = chunk[6];
    set->first = Processor::Get32(chunk + 7);
    set->count = chunk[11];
    size_t table_end = kQmfSetHeaderSize + 2 * static_cast<size_t>(set->count);
    // Leaving out the header and the table makes a stored offset a direct index into this copy.
    set->data.assign(chunk + table_end, chunk + size);
    set->table.resize(set->count);
    for (size_t k = 0; k < set->count; ++k) {
        uint16_t offset = Processor::Get16(chunk + kQmfSetHeaderSize + 2 * k);
        if (offset == kQmfNoGlyph) continue;
        auto glyph = std::make_unique<QMF_Glyph>();
        const uint8_t* bytes = set->data.data() + offset;
        glyph->offset = offset;
        glyph->x_bearing = static_cast<int8_t>(bytes[0]);
        glyph->top = static_cast<int8_t>(bytes[1]);
        glyph->advance = bytes[2];
        glyph->height = bytes[3];
        glyph->width = bytes[4];
        // The bitmap is not copied, so the set's data must not be resized once glyphs point into
        // it.
        glyph->bits = bytes + kQmfGlyphHeaderSize;
        set->table[k] = std::move(glyph);
    }
    // The default glyph must not outlive the set it lives in.
    std::unique_ptr<QMF_Set>& slot = font->sets[set->number];
    // If there is no default yet, an empty slot can match the null pointer, which merely sets it
    // to null again.
    if (slot && slot->Owns(font->default_glyph)) font->default_glyph = nullptr;
    slot = std::move(set);
    // The default character's set may come late in the file, so the lookup is repeated after each
    // set. If it finds nothing, GetGlyph returns the current default and the earlier choice stays.
    font->default_glyph = font->GetGlyph(font->description.default_char);
    return true;
}

bool QMF_Container::WalkChunks(const uint8_t* data) {
    uint64_t sum = 0;
    const uint8_t* chunk = data + kQmfHeaderSize;
    for (uint32_t i = 0; i < chunk_count; ++i) {
        uint32_t size = Processor::Get32(chunk);
        // Clearing the reason keeps one from an earlier load out of this chunk's report.
        fault_.clear();
        if (!ProcessChunk(chunk, size)) {
            Refuse(fault_.empty() ? ChunkText(i) + " failed" : fault_);
            return false;
        }
        sum += size;
        // Stopping here keeps the walk within the chunks that QmfBoundsFault has checked, as that
        // loop ends at the same sum. With a total of 300 and chunks of 200 and 120, the second is
        // still built before the refusal.
        if (sum > chunk_total) {
            Refuse("the chunks are larger than the header says");
            return false;
        }
        chunk += size;
    }
    if (sum != chunk_total) {
        Refuse("the chunks are smaller than the header says");
        return false;
    }
    return true;
}

bool QMF_Container::Load(const uint8_t* data, size_t length) {
    if (!data || length < kQmfHeaderSize) {
        Refuse("the file is shorter than its header");
        return false;
    }
    for (size_t i = 0; i < 6; ++i) {
        if (Processor::Get16(data + 2 * i) != kQmfMagic[i]) {
            Refuse("not a font container");
            return false;
        }
    }
    std::string fault = QmfBoundsFault(data, length);
    if (!fault.empty()) {
        Refuse(fault);
        return false;
    }
    for (size_t i = 0; i < 6; ++i) magic[i] = Processor::Get16(data + 2 * i);
    version = Processor::Get32(data + 12);
    file_size = Processor::Get32(data + 16);
    // The 45 two-byte units fill bytes 20 to 109, so the unused block starts at 110.
    for (size_t i = 0; i < 45; ++i) description[i] = Processor::Get16(data + 20 + 2 * i);
    std::memcpy(unused, data + 110, sizeof unused);
    chunk_count = Processor::Get32(data + 140);
    chunk_total = Processor::Get32(data + 144);
    return WalkChunks(data);
}

const QMF_Font* QMF_Container::FindFont(uint8_t id) const {
    for (const auto& font : fonts)
        if (font->id == id) return font.get();
    return nullptr;
}

// A request with a nonzero special matches a font whose special is also nonzero, whatever the two
// values are. Otherwise the weight alone decides. Of several matches the font read last wins.
const QMF_Font* QMF_Container::FindFontByDescription(const QMF_FONT_DESCRIPTION& request) const {
    for (const auto& font : fonts) {
        if (request.special != 0 ? font->description.special != 0
                                 : font->description.weight == request.weight)
            return font.get();
    }
    return nullptr;
}
