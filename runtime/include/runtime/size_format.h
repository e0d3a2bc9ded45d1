#pragma once
// Size texts in units of 1024: the value scaled into a unit, written with a
// few fraction digits and followed by the unit's text ("1.5 KB").
#include "runtime/string.h"

namespace Processor {

constexpr int size_unit_auto = 5;
constexpr int size_digits_auto = -1;

// The first unit k in 0 to 3 with value <= 999 x 1024^k, else 4; never
// below `minimum`.
int size_unit_index(double value, int minimum);

// Fraction digits for the value shown in `unit` (size_unit_auto picks the
// unit): 0 from 1000 up, 1 from 100, 2 from 10, else 3; at most `maximum`.
int size_fraction_digits(double value, int unit, int maximum);

// The value divided by 1024^unit with `digits` fraction digits (0 to 3, or
// size_digits_auto), followed by the unit's text. A unit outside 0 to 4
// counts as automatic, digits outside 0 to 3 as automatic.
String format_size(double value, int unit = size_unit_auto, int digits = size_digits_auto);

}  // namespace Processor
