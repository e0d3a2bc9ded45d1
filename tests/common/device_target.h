#pragma once
// The TARGET argument of the test drivers: PATH, or PATH@FIRST:COUNT for a
// range of device sectors.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace wipertest {

struct DeviceTarget {
    std::string path;
    bool ranged = false;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

// A plain decimal number that fits 64 bits.
inline bool parse_decimal(const std::string& text, std::uint64_t* out)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    *out = value;
    return true;
}

// allow_empty: whether a range of 0 sectors is accepted.
inline bool parse_device_target(const std::string& text, DeviceTarget* target, bool allow_empty)
{
    const std::size_t at = text.rfind('@');
    const std::size_t colon = at == std::string::npos ? std::string::npos : text.find(':', at);
    if (at == std::string::npos || colon == std::string::npos) {
        target->path = text;
        return !text.empty();
    }
    target->path = text.substr(0, at);
    target->ranged = true;
    return !target->path.empty() && parse_decimal(text.substr(at + 1, colon - at - 1), &target->first) &&
           parse_decimal(text.substr(colon + 1), &target->count) && (allow_empty || target->count > 0);
}

}  // namespace wipertest
