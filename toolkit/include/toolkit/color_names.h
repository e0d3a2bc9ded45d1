#pragma once
// Colours by name: the table of named colours (names from the message
// catalogue) and the "#" hexadecimal forms for colours without a name.
#include <cstdint>

#include "toolkit/types.h"
#include "toolkit/wstring.h"

struct FXNamedColor {
    const char16_t* name;  // a catalogue text, kept for the whole run
    FXColor color;
};

constexpr int32_t kColorTableSize = 658;
// The one transparent entry: the name that stands for "no colour".
constexpr int32_t kNoColorEntry = 490;

// The table in ascending order of names (case ignored), built on first use.
const FXNamedColor* fxcolortable();

// The colour of a table name or a "#" form (white space ignored, case
// ignored); 0 when the text is neither.
FXColor fxcolorbyname(const FXWString& name);
// The first table name of an opaque colour (or of 0), else its "#" form.
FXWString fxcolorname(FXColor color);
