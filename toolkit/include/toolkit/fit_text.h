#pragma once
// Shortening a text to a pixel width, with an optional ellipsis.
#include <cstdint>

#include "toolkit/wstring.h"

class FXFont;

// width is the room on entry and the width of the result on return;
// truncated (may be null) tells whether the text was cut.
FXWString fitText(const FXWString& text, const FXFont* font, int32_t& width, bool withDots, bool* truncated);
