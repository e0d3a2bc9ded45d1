#include "fat_names.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <array>
#include <memory>
#include <vector>

#include "runtime/file_object.h"

namespace fatnames {

namespace {

// Both directions of code page 850, built once from ICU's table.
struct OemTable {
    std::array<char16_t, 256> to_unicode{};
    std::vector<std::int16_t> from_unicode = std::vector<std::int16_t>(65536, -1);

    OemTable()
    {
        for (int b = 0; b < 256; ++b)
            to_unicode[b] = char16_t(b < 0x80 ? b : 0xFFFD);
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open("ibm-850", &status);
        if (U_SUCCESS(status)) {
            for (int b = 0x80; b < 256; ++b) {
                const char in = static_cast<char>(b);
                UChar out[4];
                status = U_ZERO_ERROR;
                const int32_t n = ucnv_toUChars(converter, out, 4, &in, 1, &status);
                if (U_SUCCESS(status) && n == 1)
                    to_unicode[b] = out[0];
            }
            ucnv_close(converter);
        }
        for (int b = 255; b >= 0; --b)
            if (to_unicode[b] != 0xFFFD)
                from_unicode[to_unicode[b]] = static_cast<std::int16_t>(b);
    }
};

const OemTable& oem_table()
{
    static const OemTable table;
    return table;
}

template <typename F>
std::u16string map_case(const std::u16string& text, F f)
{
    std::u16string out(text.size() + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = f(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                  reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(n), u'\0');
        status = U_ZERO_ERROR;
        n = f(reinterpret_cast<UChar*>(out.data()), n, reinterpret_cast<const UChar*>(text.data()),
              static_cast<int32_t>(text.size()), &status);
    }
    if (U_FAILURE(status))
        return text;
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// How the basis treats one byte.
enum class ByteClass { keep, underscore, skip, invalid };

ByteClass classify(std::uint8_t b)
{
    if (b <= 0x1F || b == 0x22 || b == 0x2A || b == 0x2F || b == 0x3A || b == 0x3C || b == 0x3E || b == 0x3F ||
        b == 0x5C || b == 0x7C)
        return ByteClass::invalid;
    if (b == 0x20 || b == 0x2E)
        return ByteClass::skip;
    if (b == 0x2B || b == 0x2C || b == 0x3B || b == 0x3D || b == 0x5B || b == 0x5D)
        return ByteClass::underscore;
    return ByteClass::keep;
}

}  // namespace

bool to_oem(const std::u16string& text, std::string& out)
{
    const OemTable& table = oem_table();
    out.clear();
    for (char16_t c : text) {
        const std::int16_t b = table.from_unicode[c];
        if (b < 0 || (c == 0))
            return false;
        out.push_back(static_cast<char>(b));
    }
    return true;
}

std::u16string from_oem(const std::uint8_t* bytes, std::size_t count)
{
    const OemTable& table = oem_table();
    std::u16string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(table.to_unicode[bytes[i]]);
    return out;
}

std::u16string upper(const std::u16string& text)
{
    return map_case(text, [](UChar* d, int32_t cap, const UChar* s, int32_t len, UErrorCode* st) {
        return u_strToUpper(d, cap, s, len, "", st);
    });
}

std::u16string lower(const std::u16string& text)
{
    return map_case(text, [](UChar* d, int32_t cap, const UChar* s, int32_t len, UErrorCode* st) {
        return u_strToLower(d, cap, s, len, "", st);
    });
}

bool short_form(const std::u16string& name, std::uint8_t out[11])
{
    if (name.empty() || name.size() > 12)
        return false;
    std::string bytes;
    if (!to_oem(upper(name), bytes) || bytes.size() > 12)
        return false;
    const std::size_t dot = bytes.find('.');
    const std::string base = bytes.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : bytes.substr(dot + 1);
    if (base.empty() || base.size() > 8 || base.back() == ' ')
        return false;
    if (ext.find('.') != std::string::npos || ext.size() > 3 || (!ext.empty() && ext.back() == ' '))
        return false;
    for (char c : bytes)
        if (static_cast<std::uint8_t>(c) < 0x20)
            return false;
    std::fill(out, out + 11, ' ');
    std::copy(base.begin(), base.end(), out);
    std::copy(ext.begin(), ext.end(), out + 8);
    if (out[0] == 0xE5)
        out[0] = 0x05;
    return true;
}

std::u16string display_form(const std::uint8_t* entry)
{
    std::uint8_t base[8];
    std::copy(entry, entry + 8, base);
    if (base[0] == 0x05)
        base[0] = 0xE5;
    std::size_t base_length = 8;
    while (base_length > 0 && base[base_length - 1] == ' ')
        --base_length;
    std::size_t ext_length = 3;
    while (ext_length > 0 && entry[8 + ext_length - 1] == ' ')
        --ext_length;
    std::u16string name = from_oem(base, base_length);
    if (entry[12] & 0x08)
        name = lower(name);
    if (ext_length > 0) {
        std::u16string ext = from_oem(entry + 8, ext_length);
        if (entry[12] & 0x10)
            ext = lower(ext);
        name += u'.';
        name += ext;
    }
    return name;
}

std::uint8_t checksum(const std::uint8_t* short_name)
{
    std::uint8_t sum = 0;
    for (int i = 0; i < 11; ++i)
        sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + short_name[i]);
    return sum;
}

Basis make_basis(const std::u16string& name)
{
    Basis basis;
    std::fill(basis.name, basis.name + 11, ' ');
    const std::u16string up = upper(name);
    // The extension dot is the last one with something other than blanks
    // and dots before it.
    std::size_t ext_dot = std::u16string::npos;
    const std::size_t last = up.rfind(u'.');
    if (last != std::u16string::npos) {
        for (std::size_t i = 0; i < last; ++i)
            if (up[i] != u' ' && up[i] != u'.') {
                ext_dot = last;
                break;
            }
    }
    bool exact = true;
    bool non_ascii = false;
    std::size_t lengths[2] = {0, 0};
    const std::size_t limits[2] = {8, 3};
    const OemTable& table = oem_table();
    for (std::size_t i = 0; i < up.size(); ++i) {
        if (i == ext_dot)
            continue;
        const int part = ext_dot != std::u16string::npos && i > ext_dot ? 1 : 0;
        const char16_t c = up[i];
        std::uint8_t b;
        if (c < 0x80) {
            b = static_cast<std::uint8_t>(c);
        } else {
            non_ascii = true;
            exact = false;
            const std::int16_t mapped = table.from_unicode[c];
            b = mapped < 0 ? '_' : static_cast<std::uint8_t>(mapped);
        }
        switch (classify(b)) {
        case ByteClass::invalid:
            if (c < 0x80)
                throw fe_create;
            b = '_';
            break;
        case ByteClass::skip:
            exact = false;
            continue;
        case ByteClass::underscore:
            exact = false;
            b = '_';
            break;
        case ByteClass::keep:
            break;
        }
        if (lengths[part] == limits[part]) {
            exact = false;
            continue;
        }
        basis.name[(part == 0 ? 0 : 8) + lengths[part]++] = b;
    }
    if (lengths[0] == 0) {
        basis.name[0] = '_';
        lengths[0] = 1;
        exact = false;
    }
    if (basis.name[0] == 0xE5)
        basis.name[0] = 0x05;
    basis.base_length = lengths[0];
    basis.exact = exact;
    basis.needs_long = non_ascii || !exact || up != name;
    return basis;
}

}  // namespace fatnames
