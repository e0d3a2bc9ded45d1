/*
 * Turns the local computer, its disks and their partitions into text paths and finds the objects
 * again from such text. A partition path is its disk's path plus one element, and a disk path is
 * the computer's path plus one, so an empty result at one level empties those below it. Resolving
 * follows the same chain: a resolver first calls the one above it with the whole path, then parses
 * its own element. Both directions share the identifier and partition-list helpers, so the text
 * written and the text accepted must change together. Resolvers return pointers into the model's
 * lists.
 */
#include "front/object_path.h"

#include "disk/computer.h"
#include "front/fs_info.h"
#include "tables/holder.h"
#include "tables/partition_types.h"

#include <array>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Longer elements are not ours: they name nothing.
constexpr std::size_t ELEMENT_LIMIT = 128;

// Going through unsigned char keeps bytes from 0x80 up at 0x80 to 0xFF; a signed char would be
// sign-extended into a huge 32-bit value.
std::u32string path_widen(const std::string& text) {
    std::u32string out;
    for (unsigned char c : text)
        out.push_back(c);
    return out;
}

// --- volume identifiers ------------------------------------------------------------------------

// The first L bytes of the volume identifier, L by file system; none when
// the partition has no record, L is 0 or the bytes are all zero.
std::vector<std::uint8_t> volume_identifier(const holder* h) {
    const virt_fs* r = h && h->is_partition() ? da_get_virt_fs(h) : nullptr;
    if (!r)
        return {};
    const std::uint32_t length = da_volume_id_size(r->params.fsIndex);
    // The length is checked against the array before the copy; one that does not fit counts as no
    // identifier.
    if (length == 0 || length > sizeof r->params.volumeId)
        return {};
    std::vector<std::uint8_t> id(r->params.volumeId, r->params.volumeId + length);
    for (std::uint8_t b : id)
        if (b)
            return id;
    // Reached only when the bytes are all zero. The builders then fall back to numbers, since a
    // blank identifier would not tell partitions apart.
    return {};
}

// L/4 little-endian words, each as eight hexadecimal digits.
std::string identifier_text(const std::vector<std::uint8_t>& id) {
    std::string out;
    // The bytes 78 56 34 12 make the word 0x12345678 and the text "12345678". identifier_in
    // reverses this.
    for (std::size_t i = 0; i + 4 <= id.size(); i += 4) {
        const std::uint32_t word = std::uint32_t(id[i]) | std::uint32_t(id[i + 1]) << 8 |
                                   std::uint32_t(id[i + 2]) << 16 | std::uint32_t(id[i + 3]) << 24;
        char buffer[9];
        std::snprintf(buffer, sizeof buffer, "%08lX", static_cast<unsigned long>(word));
        out += buffer;
    }
    return out;
}

// --- element parsing ---------------------------------------------------------------------------

// Element k (1 computer, 2 disk, 3 partition): the text after the k-th
// backslash up to the next one or the end, letters outside parentheses
// lower-cased, each character cut to its low byte. None when the path has
// fewer elements or the element is too long.
std::optional<std::string> path_element(const char32_t* path, int k, bool* more_follows) {
    if (!path)
        return std::nullopt;
    // Stops on the character just after the k-th backslash: for "\local\hd_num(1)" and k = 2 that
    // is the "h".
    int seen = 0;
    const char32_t* at = path;
    for (; *at && seen < k; ++at)
        if (*at == U'\\')
            ++seen;
    // A path that ends in its k-th backslash passes this test and gives an empty element, which
    // the resolvers refuse.
    if (seen < k)
        return std::nullopt;
    std::string out;
    // Case is kept inside parentheses only, so "HD_SIGN(00AB)" becomes "hd_sign(00AB)". A stray
    // ")" does not take the depth below zero.
    int depth = 0;
    for (; *at && *at != U'\\'; ++at) {
        // Tested before the character is added: 128 characters pass, the 129th fails the element.
        if (out.size() >= ELEMENT_LIMIT)
            return std::nullopt;
        char c = static_cast<char>(*at & 0xFF);
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        else if (depth == 0 && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        out.push_back(c);
    }
    // Written only on success, so after a failure the caller's flag keeps the value it had.
    if (more_follows)
        *more_follows = *at == U'\\';
    return out;
}

// Both letter cases count, because path_element leaves text in parentheses as it was given.
int path_hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Cuts `prefix` off `text`; false when it does not start with it.
bool take(std::string_view& text, std::string_view prefix) {
    // substr stops at the end of the text, so a text shorter than the prefix just compares
    // unequal. On failure the text stays whole.
    if (text.substr(0, prefix.size()) != prefix)
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

// Hexadecimal digits up to ")" (which must follow), read as words of up to
// eight digits from the left.
std::optional<std::vector<std::uint32_t>> hex_words(std::string_view& text) {
    std::vector<std::uint32_t> words;
    std::size_t digits = 0;
    while (!text.empty() && text.front() != ')') {
        const int d = path_hex_digit(text.front());
        if (d < 0)
            return std::nullopt;
        // Every eighth digit opens a new word: "123456789)" gives 0x12345678 and then 0x9, without
        // padding the last one.
        if (digits % 8 == 0)
            words.push_back(0);
        words.back() = words.back() << 4 | static_cast<std::uint32_t>(d);
        ++digits;
        text.remove_prefix(1);
    }
    // Text that ends without ")" and an empty pair of parentheses both fail here. Whatever follows
    // the ")" is left for the caller.
    if (!take(text, ")") || words.empty())
        return std::nullopt;
    return words;
}

std::optional<std::uint32_t> path_decimal(std::string_view& text) {
    std::uint64_t v = 0;
    std::size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') {
        v = v * 10 + static_cast<std::uint64_t>(text[n] - '0');
        // Tested after each digit, so the 64-bit value cannot overflow: 4294967295 is accepted and
        // 4294967296 refused.
        if (v > 0xFFFFFFFFu)
            return std::nullopt;
        ++n;
    }
    if (n == 0)
        return std::nullopt;
    text.remove_prefix(n);
    return static_cast<std::uint32_t>(v);
}

// "(" words ")" as an identifier of 16, 8 or 4 bytes, and nothing after.
std::optional<std::vector<std::uint8_t>> identifier_in(std::string_view text) {
    if (!take(text, "("))
        return std::nullopt;
    const auto words = hex_words(text);
    if (!words || !text.empty())
        return std::nullopt;
    std::size_t count = words->size();
    if (count != 4 && count != 2 && count != 1)
        return std::nullopt;
    std::vector<std::uint8_t> id;
    // The low byte goes first, so 0x12345678 becomes 78 56 34 12 again and the result can be
    // compared directly with volume_identifier.
    for (std::size_t i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b)
            id.push_back(static_cast<std::uint8_t>((*words)[i] >> (8 * b)));
    return id;
}

// The order of the list matters: da_build_holder_path and da_parse_partition_path both count along
// it, so a number means the same partition in both. A null disk gives an empty list.
std::vector<holder*> path_partitions(const stddisk* d) {
    std::vector<holder*> out;
    for (holder* h = d ? d->holders.first : nullptr; h; h = h->next)
        if (h->is_partition())
            out.push_back(h);
    return out;
}

}  // namespace

// Counts backslashes, so text before the first one is not an element. It stops reading once the
// limit is reached: "\a\b\c\d" with a limit of 3 gives 3.
int da_path_elements(const char32_t* path, int limit) {
    int n = 0;
    for (const char32_t* at = path; at && *at && n < limit; ++at)
        if (*at == U'\\')
            ++n;
    return n;
}

// --- building --------------------------------------------------------------------------------------

std::u32string da_build_computer_path(const da_computer* c) {
    // Disks and partitions of another computer get no path either, as their builders start from
    // this one.
    if (!c || c != local_computer_get())
        return {};
    return U"\\local";
}

std::u32string da_build_disk_path(const stddisk* d) {
    if (!d)
        return {};
    std::u32string path = da_build_computer_path(d->computer);
    if (path.empty())
        return {};
    char buffer[32];
    // A signature of zero counts as none. Others are padded to eight digits: 0x1234 gives
    // "sign(00001234)".
    if (const std::uint32_t signature = d->signature()) {
        std::snprintf(buffer, sizeof buffer, "sign(%08lX)", static_cast<unsigned long>(signature));
        return path + U"\\hd_" + path_widen(buffer);
    }
    // The first partition with an identifier names the disk. The resolver compares the partitions
    // of each disk in turn, so the path still works when that partition is no longer the first.
    for (holder* h : path_partitions(d)) {
        const auto id = volume_identifier(h);
        if (!id.empty())
            return path + U"\\hd_partsn(" + path_widen(identifier_text(id)) + U")";
    }
    std::snprintf(buffer, sizeof buffer, "num(%u)", d->disk_number());
    return path + U"\\hd_" + path_widen(buffer);
}

std::u32string da_build_holder_path(const holder* h) {
    if (!h || !h->is_partition())
        return {};
    const stddisk* d = h->get_disk();
    std::u32string path = da_build_disk_path(d);
    if (path.empty())
        return {};
    const auto id = volume_identifier(h);
    if (!id.empty())
        return path + U"\\part_sn(" + path_widen(identifier_text(id)) + U")";
    // The partition's place in its type family, counted from 1 and including itself: the second of
    // its family gets num(2). The text shows the partition's own type, but the count covers the
    // family, so the resolver has to count by family too.
    unsigned n = 0;
    for (holder* p : path_partitions(d)) {
        if (same_type_family(p->type(), h->type()))
            ++n;
        if (p == h)
            break;
    }
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "type(%02X)num(%u)", unsigned(h->type()), n);
    return path + U"\\part_" + path_widen(buffer);
}

// --- resolving -------------------------------------------------------------------------------------

da_computer* da_parse_computer_path(const char32_t* path, da_path_flags* flags) {
    da_path_flags found;
    const auto e = path_element(path, 1, &found.more_follows);
    // Filled in before the name is checked, so the caller gets the flags even when no computer is
    // returned.
    if (flags)
        *flags = found;
    if (!e || *e != "local")
        return nullptr;
    return local_computer_get();
}

stddisk* da_parse_disk_path(const char32_t* path, da_path_flags* flags) {
    // Cleared first, so that a path failing at the computer leaves no old values with the caller.
    if (flags)
        *flags = {};
    da_computer* c = da_parse_computer_path(path, nullptr);
    if (!c)
        return nullptr;
    da_path_flags found;
    const auto e = path_element(path, 2, &found.more_follows);
    if (flags)
        *flags = found;
    if (!e)
        return nullptr;
    std::string_view text = *e;
    stddisk* result = nullptr;
    if (take(text, "hd_sign(")) {
        const auto words = hex_words(text);
        if (!words || words->size() != 1 || !text.empty())
            return nullptr;
        // The search goes on after a match only to learn whether a second disk has the same
        // signature; the first one stays the result.
        for (stddisk* d = c->disks.first; d; d = d->next) {
            if (d->signature() != words->front())
                continue;
            if (result) {
                found.not_unique = true;
                break;
            }
            result = d;
        }
    } else if (take(text, "hd_partsn")) {
        const auto id = identifier_in(text);
        if (!id)
            return nullptr;
        for (stddisk* d = c->disks.first; d && !found.not_unique; d = d->next)
            for (holder* h : path_partitions(d)) {
                if (volume_identifier(h) != *id)
                    continue;
                // Two partitions of one disk with the same identifier still name one disk; only a
                // match on another disk makes it ambiguous. The break leaves the inner loop, and
                // the outer condition then ends the search.
                if (result && result != d) {
                    found.not_unique = true;
                    break;
                }
                result = d;
            }
    } else if (take(text, "hd_num(")) {
        const auto n = path_decimal(text);
        if (!n || !take(text, ")") || !text.empty())
            return nullptr;
        for (stddisk* d = c->disks.first; d; d = d->next)
            if (d->disk_number() == *n) {
                result = d;
                break;
            }
        // A number is not taken from the disk's contents, so it never identifies a disk for sure.
        // The flag is set even when no disk matched.
        found.not_unique = true;
    } else {
        return nullptr;
    }
    if (flags)
        *flags = found;
    return result;
}

holder* da_parse_partition_path(const char32_t* path, da_path_flags* flags) {
    if (flags)
        *flags = {};
    // A partition on a disk that is not identified for sure is not either.
    da_path_flags found;
    stddisk* d = da_parse_disk_path(path, &found);
    if (!d)
        return nullptr;
    // path_element changes only more_follows, so not_unique from the disk step stays in `found`
    // and reaches the caller.
    const auto e = path_element(path, 3, &found.more_follows);
    if (flags)
        *flags = found;
    if (!e)
        return nullptr;
    std::string_view text = *e;
    holder* result = nullptr;
    if (take(text, "part_sn")) {
        const auto id = identifier_in(text);
        if (!id)
            return nullptr;
        for (holder* h : path_partitions(d)) {
            if (volume_identifier(h) != *id)
                continue;
            if (result) {
                found.not_unique = true;
                break;
            }
            result = h;
        }
    } else if (take(text, "part_type(")) {
        const auto words = hex_words(text);
        // A type is one byte, so a larger word is refused rather than cut. "part_type(07)num(2)"
        // gives type 7 and number 2.
        if (!words || words->size() != 1 || words->front() > 0xFF || !take(text, "num("))
            return nullptr;
        const auto n = path_decimal(text);
        // Zero is refused because the builder counts from 1.
        if (!n || *n == 0 || !take(text, ")") || !text.empty())
            return nullptr;
        const auto type = static_cast<std::uint8_t>(words->front());
        std::uint32_t seen = 0;
        for (holder* h : path_partitions(d))
            if (same_type_family(h->type(), type) && ++seen == *n) {
                result = h;
                break;
            }
    } else {
        return nullptr;
    }
    if (flags)
        *flags = found;
    return result;
}
