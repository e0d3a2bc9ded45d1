#pragma once
// A font description and its text form in the settings ("normalfont"):
// the face in square brackets, then size, weight, slant, encoding, set
// width and hints as unsigned numbers.
#include <cstdint>

#include "toolkit/wstring.h"

inline constexpr int32_t kFontFaceUnits = 48;

struct FXFontDesc {
    char16_t face[kFontFaceUnits] = {};  // NUL-terminated
    uint32_t size = 0;                   // tenths of a point
    uint32_t weight = 0;
    uint32_t slant = 0;
    uint32_t encoding = 0;
    uint32_t setwidth = 0;
    uint32_t hints = 0;
};

// True only when all seven fields were read. A face too long for the
// description is refused, never cut.
bool fxparsefontdesc(FXFontDesc& desc, const FXWString& text);
// Always true.
bool fxunparsefontdesc(FXWString& text, const FXFontDesc& desc);
