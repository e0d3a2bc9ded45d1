/*
 * Resolves Windows path names against a directory and provides the shared identifiers that name a
 * directory entry. The path work is done on text alone: a root is chosen first, then the
 * components are applied one by one. A directory path ends in a backslash, and an empty one stands
 * for the drive list above the roots. Malformed names give false while reserved device names
 * throw, and resolve turns both into the object's error state. Identifiers share one counted
 * memory block, so copying them does not copy the name.
 */
#include "runtime/windows_dir.h"

#include <cstring>
#include <new>

// windows_dir

i_dir* windows_dir::open_dir(const i_dir::identifier* id)
{
    // The cast gives null both for a null id and for an identifier of another directory class, so
    // one test covers both.
    auto* own = dynamic_cast<const windows_dir::identifier*>(id);
    if (!own) {
        set_error(fe_invalid);
        return nullptr;
    }
    return open_dir(own->name());
}

// Opens the directory part of a path and moves the caller's pointer to what follows the last
// separator. For "a\b\c.txt" it opens "a\b\" and leaves "c.txt"; for "c:x" it opens "c:" and
// leaves "x". Without a separator it opens "." and the pointer stays where it was.
i_dir* windows_dir::open_path_dir(const char16_t** path)
{
    if (!path || !*path) {
        set_error(fe_invalid);
        return nullptr;
    }
    const char16_t* text = *path;
    const char16_t* rest = nullptr;
    for (const char16_t* c = text; *c; ++c)
        if (*c == u':' || *c == u'/' || *c == u'\\')
            rest = c + 1;
    if (!rest)
        return open_dir(u".");
    // The directory part needs its own copy because open_dir takes a terminated string.
    std::u16string part(text, rest);
    i_dir* dir = open_dir(part.c_str());
    // On failure the caller's pointer is unchanged. On success it still points into the caller's
    // own text.
    if (dir)
        *path = rest;
    return dir;
}

const char16_t* windows_dir::path()
{
    return path_.c_str();
}

bool windows_dir::full_path(std::u16string& out, const char16_t* name) const
{
    return full_path(path_, name, out);
}

bool windows_dir::resolve(const char16_t* name, std::u16string& out, file_error when_false)
{
    try {
        if (full_path(out, name))
            return true;
        // A plain false carries no reason, so the caller picks the error for it; a thrown
        // file_error brings its own.
        set_error(when_false);
    } catch (file_error e) {
        set_error(e);
    }
    return false;
}

namespace {

bool is_path_separator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

bool is_letter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Folds ASCII letters only; other characters compare exactly.
char16_t to_upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

// The second argument must already be upper case, as only the first is folded.
bool equal_ignore_case(std::u16string_view text, std::u16string_view upper)
{
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (to_upper(text[i]) != upper[i])
            return false;
    return true;
}

bool is_forbidden(char16_t c)
{
    return (c >= 1 && c <= 31) || c == u'"' || c == u'*' || c == u':' || c == u'<' || c == u'>' ||
           c == u'?' || c == u'|';
}

// AUX, CON, NUL, PRN, COM1-9 and LPT1-9, alone or followed by spaces up to
// the end or up to a dot.
bool is_reserved_device(std::u16string_view name)
{
    // Stem is the length of the device name found, 0 for none. "com1.txt" has stem 4 and a dot
    // behind it, so it is reserved; "console" has stem 3 but goes on with a letter, so it is not;
    // "COM0" has no stem.
    std::size_t stem = 0;
    if (name.size() >= 3) {
        std::u16string_view three = name.substr(0, 3);
        if (equal_ignore_case(three, u"AUX") || equal_ignore_case(three, u"CON") ||
            equal_ignore_case(three, u"NUL") || equal_ignore_case(three, u"PRN"))
            stem = 3;
        else if ((equal_ignore_case(three, u"COM") || equal_ignore_case(three, u"LPT")) &&
                 name.size() >= 4 && name[3] >= u'1' && name[3] <= u'9')
            stem = 4;
    }
    if (stem == 0)
        return false;
    std::size_t i = stem;
    while (i < name.size() && name[i] == u' ')
        ++i;
    return i == name.size() || name[i] == u'.';
}

}  // namespace

// Builds the absolute path of name as seen from base, which is expected to end in a backslash. On
// false or a throw, out keeps its old value.
bool windows_dir::full_path(std::u16string_view base, const char16_t* name, std::u16string& out)
{
    if (!name || !*name)
        return false;
    std::u16string_view p(name);
    std::u16string result;
    std::u16string_view rest;
    bool drive = false;

    if (p.size() >= 2 && is_path_separator(p[0]) && is_path_separator(p[1])) {
        if (p.size() >= 4 && p[2] == u'?' && is_path_separator(p[3])) {
            // The long form of a share is reduced to the ordinary one: "\\?\UNC\server\share"
            // becomes "\\server\share\".
            if (p.size() >= 8 && equal_ignore_case(p.substr(4, 3), u"UNC") && is_path_separator(p[7])) {
                result = u"\\\\";
                rest = p.substr(8);
            } else if (p.size() >= 6 && is_letter(p[4]) && p[5] == u':' &&
                       (p.size() == 6 || is_path_separator(p[6]))) {
                // Dropping the prefix leaves "c:" or "c:\...", which the drive branch below
                // handles.
                p = p.substr(4);
                drive = true;
            } else {
                // Another long form keeps its prefix, and only the part behind it is split into
                // components. This also keeps its question mark away from the forbidden character
                // test.
                result = u"\\\\?\\";
                rest = p.substr(4);
            }
        } else {
            result = u"\\\\";
            rest = p.substr(2);
        }
    } else if (is_path_separator(p[0])) {
        // One leading separator means the root of base, and two characters or fewer cannot hold a
        // root.
        if (base.size() <= 2)
            return false;
        if (base[0] != u'\\') {
            // "C:\work\" gives "C:\".
            result = base.substr(0, 3);
        } else {
            // A share: keep "\\server\share\".
            std::size_t found = 0, end = std::u16string_view::npos;
            // Counting starts at the second of the two leading backslashes, so the third hit is
            // the one that closes the share name.
            for (std::size_t i = 1; i < base.size(); ++i)
                if (base[i] == u'\\' && ++found == 3) {
                    end = i;
                    break;
                }
            if (end == std::u16string_view::npos)
                return false;
            result = base.substr(0, end + 1);
        }
        rest = p.substr(1);
    } else if (p.size() >= 2 && is_letter(p[0]) && p[1] == u':') {
        drive = true;
    } else {
        result = base;
        rest = p;
    }

    if (drive) {
        char16_t letter = to_upper(p[0]);
        // With base "C:\work\", "c:x" becomes "C:\work\x\" and "c:\x" becomes "C:\x\". With a base
        // on another drive, "c:x" starts at the root of C. The comparison expects an upper case
        // drive letter in base.
        if ((p.size() > 2 && is_path_separator(p[2])) || base.empty() || base[0] != letter)
            result = {letter, u':', u'\\'};
        else
            result = base;  // same drive, relative to this directory
        rest = p.substr(2);
    }

    std::size_t i = 0;
    while (i < rest.size()) {
        std::size_t j = i;
        while (j < rest.size() && !is_path_separator(rest[j]))
            ++j;
        std::u16string_view component = rest.substr(i, j - i);
        i = j + 1;
        // Doubled, leading and trailing separators yield empty components, which are skipped.
        if (component.empty())
            continue;
        for (char16_t c : component)
            if (is_forbidden(c))
                return false;
        if (component == u".")
            continue;
        if (component == u"..") {
            // The search starts before the closing backslash: "C:\work\" is cut to "C:\". From
            // "C:\" nothing is found, and from "\\server\" only the leading pair would remain, so
            // both become the drive list.
            std::size_t cut = result.size() >= 2 ? result.rfind(u'\\', result.size() - 2)
                                                 : std::u16string::npos;
            if (cut == std::u16string::npos || cut + 1 <= 2)
                result.clear();  // past the root: the drive list
            else
                result.resize(cut + 1);
            continue;
        }
        // No name can be appended to the drive list, so "C:\..\x" fails.
        if (result.empty())
            return false;
        // Trailing spaces and dots are dropped, so "name. ." becomes "name". A component such as
        // "..." ends up empty and is refused.
        while (!component.empty() && (component.back() == u' ' || component.back() == u'.'))
            component.remove_suffix(1);
        if (component.empty() || component.size() > 255)
            return false;
        if (is_reserved_device(component))
            throw fe_create;
        result += component;
        result += u'\\';
    }

    // A bare "\\" or "\\?\" names nothing. An empty result passes, as it is the drive list.
    if (result.size() == 2 || (result.size() == 4 && result[0] == u'\\' && result[2] == u'?'))
        return false;
    out = std::move(result);
    return true;
}

// windows_dir::identifier

windows_dir::identifier::block* windows_dir::identifier::empty_block()
{
    // Shared by every identifier with an empty name and no extra bytes; it
    // lives for the whole run, so its count is never touched.
    struct static_block {
        // The zero unit behind the header is the empty name.
        block head;
        char16_t name;
    };
    static static_block empty{{1, 0, nullptr}, 0};
    return &empty.head;
}

// One allocation holds the header, the terminated name and the extra bytes. Three units and 4
// extra bytes take 8 bytes of name followed by 4 of extra. A null name counts as empty.
windows_dir::identifier::identifier(const char16_t* name, const void* extra, std::size_t extra_length)
{
    std::size_t name_length = name ? std::char_traits<char16_t>::length(name) : 0;
    if (name_length == 0 && extra_length == 0) {
        block_ = empty_block();
        return;
    }
    std::size_t name_bytes = (name_length + 1) * sizeof(char16_t);
    void* memory = ::operator new(sizeof(block) + name_bytes + extra_length);
    block_ = new (memory) block{1, extra_length, nullptr};
    char16_t* text = block_->name();
    if (name_length)
        std::memcpy(text, name, name_bytes - sizeof(char16_t));
    text[name_length] = 0;
    if (extra_length) {
        auto* bytes = reinterpret_cast<std::uint8_t*>(text) + name_bytes;
        std::memcpy(bytes, extra, extra_length);
        // Points into the same allocation, so it is released with the block.
        block_->extra = bytes;
    }
}

windows_dir::identifier::identifier(const identifier& other) : i_dir::identifier(other), block_(other.block_)
{
    if (block_ != empty_block())
        ++block_->count;
}

windows_dir::identifier::~identifier()
{
    if (block_ == empty_block())
        return;
    if (--block_->count == 0) {
        // The block was built by placement new in raw memory, so it is destroyed and freed in two
        // steps.
        block_->~block();
        ::operator delete(block_);
    }
}

i_dir::identifier* windows_dir::identifier::clone() const
{
    // The caller owns the new object; the name block is shared with this one.
    return new identifier(*this);
}
