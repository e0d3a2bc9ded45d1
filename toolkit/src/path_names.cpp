/*
 * Takes path text apart, puts it together and quotes it for the shell. normalize settles '.', '..'
 * and repeated slashes by text alone; toAbsolute calls it last, after expandVariables has replaced
 * '~' and '$' names and a base directory has been put in front where needed. freeNumberedName and
 * findInPathList also test their candidates with pathExists, and give an empty text when none
 * fits.
 */
#include <unicode/uchar.h>

#include "toolkit/file_match.h"
#include "toolkit/file_system.h"

namespace FXFileSystem {

namespace {

// Where the extension's '.' stands in the path, or -1: the last '.' of the
// name part, unless it is the name's first character.
int32_t extension_dot(const FXWString& path) {
    int32_t name = path.findLast(u'/') + 1;
    int32_t dot = path.findLast(u'.');
    // In "a/.rc" the name and the last dot both stand at 2, so there is no extension; in "a.b/c"
    // the dot at 1 lies before the name at 4.
    return dot > name ? dot : -1;
}

bool is_name_unit(char16_t unit) { return u_isalnum(unit) || unit == u'_'; }

// Characters the shell treats specially anywhere in a word.
bool shell_special(char16_t unit) {
    // The apostrophe and the backslash are not listed because quoteForShell can escape them
    // without quoting the word.
    switch (unit) {
        case u'\t': case u'\n': case u' ': case u'!': case u'"': case u'$': case u'&': case u'(':
        case u')': case u'*': case u';': case u'<': case u'>': case u'?': case u'[': case u']':
        case u'^': case u'`': case u'|':
            return true;
        default:
            return false;
    }
}

}  // namespace

// The root slash is kept: "/a" gives "/", while "a/b" gives "a" and a bare name gives an empty
// text.
FXWString dirOf(const FXWString& path) {
    int32_t slash = path.findLast(u'/');
    if (slash < 0) return {};
    if (slash == 0) return FXWString(u"/");
    return FXWString(path, 0, slash);
}

FXWString nameOf(const FXWString& path) { return FXWString(path, path.findLast(u'/') + 1); }

FXWString baseNameOf(const FXWString& path) {
    int32_t name = path.findLast(u'/') + 1;
    int32_t dot = extension_dot(path);
    return FXWString(path, name, (dot < 0 ? path.length() : dot) - name);
}

FXWString extensionOf(const FXWString& path) {
    int32_t dot = extension_dot(path);
    return dot < 0 ? FXWString() : FXWString(path, dot + 1);
}

FXWString withoutExtension(const FXWString& path) {
    int32_t dot = extension_dot(path);
    return dot < 0 ? path : FXWString(path, 0, dot);
}

FXWString driveOf(const FXWString&) { return {}; }

// '~' counts only as the first character, alone or with a user name up to the next slash. A
// variable is written $NAME, ${NAME} or $(NAME); its value is appended without being scanned
// again, and a '$' with no name after it is dropped.
FXWString expandVariables(const FXWString& path) {
    FXWString result;
    int32_t i = 0;
    const int32_t n = path.length();
    if (n > 0 && path.charAt(0) == u'~') {
        int32_t end = path.find(u'/', 1);
        if (end < 0) end = n;
        result = userHomeDir(FXWString(path, 1, end - 1));
        i = end;
    }
    while (i < n) {
        char16_t unit = path.charAt(i);
        if (unit != u'$') {
            result.append(unit);
            ++i;
            continue;
        }
        ++i;
        if (i < n && (path.charAt(i) == u'{' || path.charAt(i) == u'(')) ++i;
        int32_t start = i;
        while (i < n && is_name_unit(path.charAt(i))) ++i;
        FXWString name(path, start, i - start);
        if (i < n && (path.charAt(i) == u'}' || path.charAt(i) == u')')) ++i;
        if (!name.isEmpty()) result.append(envValue(name));
    }
    return result;
}

// Builds the result component by component: "/a/./b//../c" grows to "/a/b/", falls back to "/a/"
// at '..' and ends as "/a/c". A trailing slash survives, and "a/.." gives an empty text.
FXWString normalize(const FXWString& path) {
    const int32_t n = path.length();
    if (n == 0) return {};
    FXWString out;
    int32_t r = 0;
    if (path.charAt(0) == u'/') {
        out.append(u'/');
        r = 1;
    } else {
        // Leading "../" stay as they are: nothing above them is known.
        while (r + 2 < n && path.charAt(r) == u'.' && path.charAt(r + 1) == u'.' && path.charAt(r + 2) == u'/') {
            out.append(u"../", 3);
            r += 3;
        }
        if (n - r == 2 && path.charAt(r) == u'.' && path.charAt(r + 1) == u'.') {
            out.append(u"..", 2);
            r = n;
        }
    }
    // '..' cannot remove anything before base, so the root slash and the leading "../" parts stay.
    const int32_t base = out.length();
    while (r < n) {
        int32_t e = path.find(u'/', r);
        if (e < 0) e = n;
        FXWString component(path, r, e - r);
        if (component == FXWString(u"..")) {
            if (out.length() > base) {
                // Back to just after the previous '/' written after the base.
                int32_t w = out.length() - 1;  // out ends with '/' or a component
                if (out.charAt(w) == u'/') --w;
                while (w >= base && out.charAt(w) != u'/') --w;
                out.truncate(w + 1 < base ? base : w + 1);
            }
        } else if (!component.isEmpty() && component != FXWString(u".")) {
            out.append(component);
            if (e < n) out.append(u'/');
        }
        r = e;
        while (r < n && path.charAt(r) == u'/') ++r;
    }
    return out;
}

FXWString toAbsolute(const FXWString& path) {
    if (path.isEmpty()) return {};
    // Expansion comes first, since a '~' or a variable may turn the path into an absolute one.
    FXWString expanded = expandVariables(path);
    if (!startsAtRoot(expanded)) {
        FXWString full = workingDir();
        full.append(u'/');
        full.append(expanded);
        expanded = full;
    }
    return normalize(expanded);
}

FXWString toAbsolute(const FXWString& base, const FXWString& path) {
    if (path.isEmpty()) return {};
    FXWString expanded = expandVariables(path);
    if (!startsAtRoot(expanded)) {
        // The base may itself be relative or hold variables, so it is made absolute first.
        FXWString full = toAbsolute(base);
        full.append(u'/');
        full.append(expanded);
        expanded = full;
    }
    return normalize(expanded);
}

// Compares the texts as they stand, so both paths should be normalized and both absolute or both
// relative. c marks the last slash common to both: from "/a/b" to "/a/c/d" it is 2, b costs one
// "../", and the result is "../c/d".
FXWString toRelative(const FXWString& base, const FXWString& path) {
    if (path.isEmpty()) return {};
    const int32_t nb = base.length();
    const int32_t np = path.length();
    int32_t i = 0;
    int32_t c = 0;
    while (i < nb && i < np && base.charAt(i) == path.charAt(i)) {
        if (path.charAt(i) == u'/') c = i;
        ++i;
    }
    const bool base_done = i == nb || (base.charAt(i) == u'/' && i + 1 == nb);
    const bool path_done = i == np || (path.charAt(i) == u'/' && i + 1 == np);
    if (base_done && path_done) return FXWString(u".");
    // One path may end just where the other has a slash. From "/a" to "/a/b", c moves from 0 to 2
    // and gives "b" rather than "../a/b".
    if (i == nb && i < np && path.charAt(i) == u'/') c = i;
    if (i == np && i < nb && base.charAt(i) == u'/') c = i;
    FXWString result;
    // One "../" for every component of the base after c.
    for (int32_t k = c; k < nb;) {
        while (k < nb && base.charAt(k) == u'/') ++k;
        if (k >= nb) break;
        while (k < nb && base.charAt(k) != u'/') ++k;
        result.append(u"../", 3);
    }
    int32_t k = c;
    while (k < np && path.charAt(k) == u'/') ++k;
    result.append(path, k, np - k);
    return result;
}

FXWString toRelative(const FXWString& path) { return toRelative(workingDir(), path); }

// When "x.txt" is taken, "x0.txt" to "x999.txt" are tried in turn; if all 1000 exist the result is
// empty.
FXWString freeNumberedName(const FXWString& path) {
    if (!pathExists(path)) return path;
    FXWString stem = withoutExtension(path);
    FXWString extension = extensionOf(path);
    for (int n = 0; n < 1000; ++n) {
        FXWString candidate(stem);
        candidate.append(FXWString().formatUTF16(u"%i", n));
        // Asks for the dot rather than the extension text, which is empty for both "a" and "a.".
        if (extension_dot(path) >= 0) {
            candidate.append(u'.');
            candidate.append(extension);
        }
        if (!pathExists(candidate)) return candidate;
    }
    return {};
}

// A name that is absolute after expansion bypasses the list. Otherwise the first entry under which
// it exists wins, and empty entries between colons are skipped.
FXWString findInPathList(const FXWString& list, const FXWString& name) {
    FXWString file = normalize(expandVariables(name));
    if (startsAtRoot(file)) return pathExists(file) ? file : FXWString();
    const int32_t n = list.length();
    int32_t i = 0;
    for (;;) {
        while (i < n && list.charAt(i) == u':') ++i;
        int32_t end = list.find(u':', i);
        if (end < 0) end = n;
        if (end == i) return {};
        FXWString candidate = toAbsolute(FXWString(list, i, end - i), file);
        if (pathExists(candidate)) return candidate;
        i = end;
    }
}

FXWString parentOf(const FXWString& path) {
    if (path.isEmpty() || isRootPath(path)) return path;
    // With floor 1 the search stops short of the root slash, so "/a" falls through to "/" instead
    // of an empty text; "/a/b/" gives "/a".
    const int32_t floor = startsAtRoot(path) ? 1 : 0;
    int32_t end = path.length();
    if (end > 1 && path.charAt(end - 1) == u'/') --end;
    int32_t slash = end - 1;
    while (slash >= floor && path.charAt(slash) != u'/') --slash;
    if (slash < floor) return floor ? FXWString(u"/") : FXWString();
    return FXWString(path, 0, slash);
}

bool startsAtRoot(const FXWString& path) { return !path.isEmpty() && path.charAt(0) == u'/'; }

bool isRootPath(const FXWString& path) { return path.length() == 1 && path.charAt(0) == u'/'; }

// Quotes when forced or when a special character occurs; '#' and '~' count only at the start. The
// text it's me becomes 'it'\''s me', while it's alone needs no quotes and becomes it\'s.
FXWString quoteForShell(const FXWString& text, bool force) {
    bool quote = force;
    for (int32_t i = 0; i < text.length() && !quote; ++i) {
        char16_t unit = text.charAt(i);
        quote = shell_special(unit) || (i == 0 && (unit == u'#' || unit == u'~'));
    }
    FXWString result;
    if (quote) {
        // Inside apostrophes everything is literal but the apostrophe, which
        // closes the quote, stands escaped, and opens it again.
        result.append(u'\'');
        for (int32_t i = 0; i < text.length(); ++i) {
            if (text.charAt(i) == u'\'')
                result.append(u"'\\''", 4);
            else
                result.append(text.charAt(i));
        }
        result.append(u'\'');
        return result;
    }
    for (int32_t i = 0; i < text.length(); ++i) {
        char16_t unit = text.charAt(i);
        if (unit == u'\'' || unit == u'\\') result.append(u'\\');
        result.append(unit);
    }
    return result;
}

// Undoes quoteForShell for the first word and ignores what follows it: 'it'\''s me' gives it's me,
// as the white space inside quotes does not end the word.
FXWString unquoteShell(const FXWString& text) {
    const int32_t n = text.length();
    int32_t i = 0;
    while (i < n && u_isspace(text.charAt(i))) ++i;
    FXWString result;
    // One word: quoted parts (literal up to the closing apostrophe) and
    // plain parts (a backslash takes the next character) until white space.
    while (i < n && !u_isspace(text.charAt(i))) {
        char16_t unit = text.charAt(i);
        if (unit == u'\'') {
            ++i;
            while (i < n && text.charAt(i) != u'\'') result.append(text.charAt(i++));
            // Steps over the closing apostrophe; if it is missing, i passes n and the loop ends.
            ++i;
        } else if (unit == u'\\' && i + 1 < n) {
            result.append(text.charAt(i + 1));
            i += 2;
        } else {
            result.append(unit);
            ++i;
        }
    }
    return result;
}

bool matchesPattern(const FXWString& pattern, const FXWString& name, int flags) {
    return fxfilematch(pattern, name, flags);
}

}  // namespace FXFileSystem
