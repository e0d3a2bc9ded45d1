// FAT dates and times hold local time: they convert through the C library.
#include <ctime>

#include "fat_entry.h"

namespace fatentry {

// Gives milliseconds since 1970; 0 stands for an unset date and time as well as for a result
// before 1970.
std::uint64_t to_ms(std::uint32_t date, std::uint32_t time, std::uint32_t ten_ms)
{
    if (date == 0 && time == 0)
        return 0;
    std::tm parts{};
    parts.tm_year = int(date >> 9) + 80;
    parts.tm_mon = int((date >> 5) & 0x0F) - 1;
    parts.tm_mday = int(date & 0x1F);
    parts.tm_hour = int(time >> 11);
    parts.tm_min = int((time >> 5) & 0x3F);
    parts.tm_sec = int(time & 0x1F) * 2;
    // Lets mktime work out whether daylight time applied; 0 would claim standard time and shift
    // summer times.
    parts.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&parts);
    if (seconds < 0)
        return 0;
    return std::uint64_t(seconds) * 1000 + (ten_ms > 199 ? 0 : ten_ms * 10);
}

bool from_ms(std::uint64_t ms, std::uint16_t& date, std::uint16_t& time, std::uint8_t& ten_ms)
{
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    if (localtime_r(&seconds, &parts) == nullptr)
        return false;
    const int year = parts.tm_year + 1900;
    // The year has seven bits, so 1980 + 127 is the last; on failure the outputs stay untouched.
    if (year < 1980 || year > 2107)
        return false;
    date = static_cast<std::uint16_t>((year - 1980) << 9 | (parts.tm_mon + 1) << 5 | parts.tm_mday);
    const int sec = parts.tm_sec > 59 ? 59 : parts.tm_sec;
    time = static_cast<std::uint16_t>(parts.tm_hour << 11 | parts.tm_min << 5 | sec / 2);
    // Keeps the odd second that the halving drops: 37.5 s stores 18 and 150, which to_ms turns
    // back into 36 + 1.5 s.
    ten_ms = static_cast<std::uint8_t>((sec % 2) * 100 + (ms % 1000) / 10);
    return true;
}

}  // namespace fatentry
