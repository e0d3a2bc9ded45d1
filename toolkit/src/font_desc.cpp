#include "toolkit/font_desc.h"

#include <cwchar>

#include "toolkit/wide_text.h"

bool fxparsefontdesc(FXFontDesc& desc, const FXWString& text) {
    if (text.isEmpty()) return false;
    FXWString copy(text);
    wchar_t face[kFontFaceUnits] = {};
    uint32_t values[6] = {};
    // The face width leaves room for the terminator: a longer face stops
    // the scan at its closing bracket and the text is refused.
    const int read = fxwsscanf(copy.getTerminatedBuffer(), L"[%47l[^]]] %u %u %u %u %u %u", face, &values[0],
                               &values[1], &values[2], &values[3], &values[4], &values[5]);
    if (read != 7) return false;
    for (char16_t& unit : desc.face) unit = 0;
    fxnarrowtextn(desc.face, face, kFontFaceUnits - 1);
    desc.size = values[0];
    desc.weight = values[1];
    desc.slant = values[2];
    desc.encoding = values[3];
    desc.setwidth = values[4];
    desc.hints = values[5];
    return true;
}

bool fxunparsefontdesc(FXWString& text, const FXFontDesc& desc) {
    wchar_t face[kFontFaceUnits + 1] = {};
    fxwidentextn(face, desc.face, kFontFaceUnits);
    text.format(L"[%ls] %u %u %u %u %u %u", face, desc.size, desc.weight, desc.slant, desc.encoding, desc.setwidth,
                desc.hints);
    return true;
}
