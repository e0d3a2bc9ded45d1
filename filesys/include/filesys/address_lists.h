#pragma once
// Address texts and the word lists of the interface table.
#include <string>
#include <string_view>
#include <vector>

namespace filesys {

// Rewrites an IPv4 address text (the C library's inet_aton rules: one to
// four parts, each decimal, octal with a leading 0 or hexadecimal with a
// leading 0x) in dotted-decimal form; empties it when it does not parse or
// is 0.0.0.0.
void normalize_address(std::string& text);
// Normalises every element and drops empty and repeated ones, keeping the
// order of the rest.
void normalize_address_list(std::vector<std::string>& list);
// Appends the text unless an equal element is present.
void add_unique(std::vector<std::string>& list, const std::string& text);
// add_unique for every word of the text (runs of bytes that are not blank,
// tab, newline, vertical tab, form feed or carriage return), in order.
void add_words(std::vector<std::string>& list, std::string_view text);

// A dotted-quad IPv4 address as inet_pton reads it.
bool is_ipv4_address(const std::string& text);
// A host or domain name: letters, digits, "-" and ".", 1 to 253 bytes.
bool is_host_name(std::string_view text);

}  // namespace filesys
