/*
 * Splits blank-separated lines into records and decodes escaped fields. The form functions only
 * look for blanks and return the fields still escaped; unescape_field turns each \xNN back into
 * its byte. Splitting has to come first, because a decoded blank would look like a separator.
 */
#include "filesys/helper_records.h"

namespace filesys {

namespace {

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string unescape_field(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    std::size_t i = 0;
    while (i < field.size()) {
        if (field[i] != '\\') {
            out.push_back(field[i++]);
            continue;
        }
        // The length test covers the reads up to i + 3. "\x4b" gives 4 * 16 + 11 = 75, the letter
        // K.
        if (i + 4 <= field.size() && field[i + 1] == 'x') {
            int high = hex_digit_value(field[i + 2]);
            int low = hex_digit_value(field[i + 3]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 4;
                continue;
            }
        }
        // A backslash that starts no complete escape is kept as it is, and scanning goes on with
        // the character after it.
        out.push_back('\\');
        ++i;
    }
    return out;
}

std::optional<BrowseRecord> browse_record_form(std::string_view line) {
    auto first = line.find(' ');
    if (first == std::string_view::npos) return std::nullopt;
    auto second = line.find(' ', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    auto third = line.find(' ', second + 1);
    // The type is one byte and ends the line; a blank there is a fourth one.
    if (third == std::string_view::npos || third + 2 != line.size() || line.back() == ' ') return std::nullopt;
    // In "a b c 1" the blanks are at 1, 3 and 5 and the size is 7, so third + 2 fits.
    return BrowseRecord{line.substr(0, first), line.substr(first + 1, second - first - 1),
                        line.substr(second + 1, third - second - 1), line.back()};
}

std::optional<HostRecord> host_record_form(std::string_view line) {
    auto first = line.find(' ');
    if (first == std::string_view::npos) return std::nullopt;
    auto second = line.find(' ', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    // Later blanks belong to the last field: "a b c d" gives "a", "b" and "c d".
    return HostRecord{line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1)};
}

std::optional<ShareRecord> share_record_form(std::string_view line) {
    auto first = line.find(' ');
    if (first == std::string_view::npos) return std::nullopt;
    return ShareRecord{line.substr(0, first), line.substr(first + 1)};
}

}  // namespace filesys
