#include "graphics/font.h"

#include <memory>
#include <string>
#include <vector>

#include "graphics/font_container.h"
#include "runtime/le_bytes.h"
#include "runtime/resources.h"
#include "runtime/trace.h"

namespace {

constexpr const char* kFontFile = "quorcode.qmf";
constexpr uint32_t kFontTraceFacility = 5;
constexpr uint32_t kTraceFileRefused = 2;
// Far beyond any real container; a header claiming more is broken.
constexpr uint32_t kLargestContainer = 64u << 20;
// Where the header keeps the size of the whole file.
constexpr size_t kFileSizeField = 16;

std::unique_ptr<QMF_Container> g_container;

void RefuseFontFile(const std::string& reason) {
    Processor::trace(3, kFontTraceFacility, kTraceFileRefused,
                     (std::string(kFontFile) + " refused: " + reason).c_str());
}

// Reads until count bytes arrived or the stream gives no more.
size_t ReadFully(i_file& file, uint8_t* buffer, size_t count) {
    size_t got = 0;
    while (got < count && !file.failed()) {
        size_t done = 0;
        file.read(buffer + got, count - got, done);
        if (done == 0) break;
        got += done;
    }
    if (got < count) file.keep_error(fe_end);
    return got;
}

// The header's size decides how much is read; a size that is below the
// header, differs from the stream's own size, or is not all there refuses
// the file, which then leaves every font unbound.
void LoadBuiltInContainer(QMF_Container& container) {
    std::unique_ptr<i_file> file(resource_open_hook ? resource_open_hook(kFontFile) : nullptr);
    if (!file) return;
    std::vector<uint8_t> buffer(kQmfHeaderSize);
    if (ReadFully(*file, buffer.data(), kQmfHeaderSize) < kQmfHeaderSize) {
        RefuseFontFile("the header could not be read whole");
        return;
    }
    uint32_t size = Processor::Get32(buffer.data() + kFileSizeField);
    if (size < kQmfHeaderSize || size > kLargestContainer) {
        RefuseFontFile("the header gives an impossible file size of " + std::to_string(size) + " bytes");
        return;
    }
    if (auto* sized = dynamic_cast<sized_file*>(file.get())) {
        uint64_t actual = sized->size();
        if (actual != size) {
            RefuseFontFile("the file holds " + std::to_string(actual) + " bytes, its header says " +
                   std::to_string(size));
            return;
        }
    }
    buffer.resize(size);
    size_t rest = size - kQmfHeaderSize;
    if (ReadFully(*file, buffer.data() + kQmfHeaderSize, rest) < rest) {
        RefuseFontFile("a short read");
        return;
    }
    if (!container.Load(buffer.data(), buffer.size()))
        return;  // refused, and said why
}

}  // namespace

// Keeps a container that fonts made before the screen opened already use:
// replacing it would leave their handles pointing into freed memory.
bool GrFontsInit() {
    if (!g_container) g_container = std::make_unique<QMF_Container>();
    return true;
}

void GrFontsDone() { g_container.reset(); }

QMF_Container* GrFontContainer() { return g_container.get(); }

GrFont::GrFont(int32_t, bool special, int32_t requested_weight, bool smooth_allowed)
    : weight(requested_weight), smooth(smooth_allowed) {
    if (!g_container) GrFontsInit();
    QMF_Container& container = *g_container;
    if (!container.FindFont(1)) {
        // Fonts left by an earlier load that had no font 1 bind no handle;
        // dropped, so that every new handle does not add them once more.
        container.fonts.clear();
        LoadBuiltInContainer(container);
    }
    if (!container.FindFont(1)) return;

    QMF_FONT_DESCRIPTION request;
    request.special = special ? 8 : 0;
    request.weight = static_cast<uint16_t>(requested_weight);
    const QMF_Font* chosen = container.FindFontByDescription(request);
    // A weight the 16-bit field cannot hold matches no font.
    if (!special && (requested_weight < 0 || requested_weight > 0xFFFF)) chosen = nullptr;
    if (!chosen) chosen = container.FindFont(1);

    font = chosen;
    line_height = chosen->description.line_height;
    ascent = chosen->description.ascent;
    weight = chosen->description.weight;
    if (requested_weight >= kGrBoldWeight && chosen->description.weight < kGrBoldWeight) {
        synthetic_bold = true;
        weight = requested_weight;
    }
    bound = true;
    state = kGrFontBound;
}

namespace {

template <typename Unit>
int32_t TextWidth(const GrFont* font, const Unit* text, int32_t count) {
    if (count <= 0) return 0;
    if (!font || font->state != kGrFontBound || !font->font) return count;
    int32_t width = 0;
    for (int32_t i = 0; i < count; ++i) {
        const QMF_Glyph* glyph = font->font->GetGlyph(text[i]);
        width += glyph ? glyph->advance : 1;
    }
    if (font->synthetic_bold) width += count;
    return width;
}

}  // namespace

int32_t GrTextWidth(const GrFont* font, const uint16_t* text, int32_t count) {
    return TextWidth(font, text, count);
}

int32_t GrTextWidth8(const GrFont* font, const uint8_t* text, int32_t count) {
    return TextWidth(font, text, count);
}

bool GrGlyphMetrics(const GrFont* font, uint32_t code, GrGlyphInfo* info) {
    if (!font || font->state != kGrFontBound || !font->font) return false;
    const QMF_Glyph* glyph = font->font->GetGlyph(code & 0xFFFF);
    if (!glyph) return false;
    info->top = glyph->top;
    info->x_bearing = glyph->x_bearing;
    info->advance = glyph->advance;
    info->width = glyph->width;
    info->height = glyph->height;
    info->stride = 0;
    info->depth = font->font->description.depth;
    info->bits = glyph->bits;
    return true;
}
