/*
 * Turns a size into text by choosing a unit, then the number of decimals, then joining the
 * formatted number and the unit's text.
 */
#include "runtime/size_format.h"

#include <algorithm>

#include "runtime/format_globals.h"

namespace Processor {

int size_unit_index(double value, int minimum)
{
    int k = 0;
    // The last unit takes whatever exceeds every limit. The negated test sends NaN there too.
    while (k < size_unit_count - 1 && !(value <= size_unit_limit(k)))
        ++k;
    return std::max(k, minimum);
}

int size_fraction_digits(double value, int unit, int maximum)
{
    if (unit < 0 || unit >= size_unit_count)
        unit = size_unit_index(value, 0);
    double scaled = value / size_unit(unit);
    // Aims at four significant digits: 12.34 gets 2 decimals and 123.4 gets 1, unless maximum is
    // lower.
    int digits = scaled >= 1000 ? 0 : scaled >= 100 ? 1 : scaled >= 10 ? 2 : 3;
    return std::max(0, std::min(digits, maximum));
}

String format_size(double value, int unit, int digits)
{
    // An out-of-range unit such as -1 asks for an automatic choice, and digits below work the same
    // way.
    if (unit < 0 || unit >= size_unit_count)
        unit = size_unit_index(value, 0);
    if (digits < 0 || digits > 3)
        digits = size_fraction_digits(value, unit, 3);
    String text = format_double(value / size_unit(unit), fraction_number_format(digits));
    text += size_unit_text(unit);
    return text;
}

}  // namespace Processor
