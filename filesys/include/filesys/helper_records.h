#pragma once
// The helper's output records: the escape of its fields and the forms of
// browse, host and share records. The fields handed out are still escaped.
#include <optional>
#include <string>
#include <string_view>

namespace filesys {

// Every backslash, "x" and two hexadecimal digits becomes the byte they
// encode; any other backslash stays as it is.
std::string unescape_field(std::string_view field);

// "address host workgroup T": exactly three single blanks, the type one
// byte at the end of the line.
struct BrowseRecord {
    std::string_view address;
    std::string_view host;
    std::string_view workgroup;
    char type;
};
std::optional<BrowseRecord> browse_record_form(std::string_view line);

// "host workgroup comment": the comment is the rest of the line after the
// second blank, possibly empty.
struct HostRecord {
    std::string_view host;
    std::string_view workgroup;
    std::string_view comment;
};
std::optional<HostRecord> host_record_form(std::string_view line);

// "share comment": the comment is the rest after the first blank.
struct ShareRecord {
    std::string_view share;
    std::string_view comment;
};
std::optional<ShareRecord> share_record_form(std::string_view line);

}  // namespace filesys
