// A font container (".qmf") loaded from memory, then every glyph of a
// sample of codes looked up and its bitmap read as the text drawing does.
#include <cstddef>
#include <cstdint>

#include "graphics/font_container.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QMF_Container container;
    if (!container.Load(data, size)) return 0;
    unsigned sum = 0;
    for (const auto& font : container.fonts) {
        for (std::uint32_t code : {0u, 0x20u, 0x41u, 0x7Fu, 0xE9u, 0x100u, 0x41Fu, 0xFFFFu, 0x10000u}) {
            const QMF_Glyph* glyph = font->GetGlyph(code);
            if (glyph == nullptr || glyph->bits == nullptr) continue;
            const std::size_t bytes = QmfBitmapBytes(font->description.depth, glyph->width, glyph->height);
            for (std::size_t i = 0; i < bytes; ++i) sum += glyph->bits[i];
        }
    }
    QMF_FONT_DESCRIPTION request;
    request.weight = 700;
    (void)container.FindFontByDescription(request);
    request.special = 1;
    (void)container.FindFontByDescription(request);
    return sum == 0xFFFFFFFFu;
}
