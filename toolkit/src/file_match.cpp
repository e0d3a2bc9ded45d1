/*
 * Matches names against shell-style wildcard patterns that may hold lists of alternatives.
 * fxfilematch walks the alternatives at the top level of the pattern and hands each start to
 * fxdomatch, which runs match_here from the beginning of the text. match_here goes through pattern
 * and text side by side and calls itself only where there is a choice, at a group or a star. The
 * text's start travels along unchanged, so that a deep call can still tell a leading period from
 * an inner one.
 */
#include "toolkit/file_match.h"

#include <unicode/uchar.h>

namespace {

struct MatchText {
    const char16_t* start;  // where a leading period counts
};

char16_t match_fold(char16_t unit, int flags) {
    return (flags & MATCH_CASEFOLD) ? static_cast<char16_t>(u_tolower(unit)) : unit;
}

bool leading_period(const MatchText& text, const char16_t* s, int flags) {
    // s[-1] is read only once s is known not to be the start, so the order of these tests keeps
    // the read inside the text.
    return *s == u'.' && (s == text.start || ((flags & MATCH_PATHNAME) && s[-1] == u'/'));
}

// Past the ")" that closes the innermost open level, or the pattern's end.
const char16_t* past_close(const char16_t* p) {
    int level = 0;
    for (; *p; ++p) {
        if (*p == u'\\' && p[1]) {
            ++p;
        } else if (*p == u'(') {
            ++level;
        } else if (*p == u')') {
            if (level == 0) return p + 1;
            --level;
        }
    }
    return p;
}

// The next alternative of the list that p is inside, or none when its ")"
// or the pattern's end comes first.
const char16_t* next_alternative(const char16_t* p) {
    int level = 0;
    for (; *p; ++p) {
        if (*p == u'\\' && p[1]) {
            ++p;
        } else if (*p == u'(') {
            ++level;
        } else if (*p == u')') {
            // A ")" at level 0 closes the list p is in, so any later separator belongs to an outer
            // list.
            if (level == 0) return nullptr;
            --level;
        } else if ((*p == u',' || *p == u'|') && level == 0) {
            return p + 1;
        }
    }
    return nullptr;
}

bool match_here(const MatchText& text, const char16_t* p, const char16_t* s, int flags);

// A bracket expression at p (just past "["): where the pattern continues,
// or none when the unit does not match.
const char16_t* match_set(const char16_t* p, char16_t unit, int flags) {
    // Works on the low 8 bits of the folded unit and of the range ends. A set without its "]"
    // never matches, not even a negated one.
    bool negated = *p == u'!' || *p == u'^';
    if (negated) ++p;
    const unsigned c = match_fold(unit, flags) & 0xFF;
    bool matched = false;
    for (;;) {
        char16_t low = *p;
        if (low == 0) return nullptr;
        if (low == u']') break;
        if (low == u'\\' && !(flags & MATCH_NOESCAPE)) {
            low = *++p;
            if (low == 0) return nullptr;
        }
        ++p;
        char16_t high = low;
        // A "-" right before "]" is an ordinary member: "[a-]" holds "a" and "-", while "[a-c]" is
        // the range from "a" to "c".
        if (*p == u'-' && p[1] != u']' && p[1] != 0) {
            ++p;
            if (*p == u'\\' && !(flags & MATCH_NOESCAPE) && p[1]) ++p;
            high = *p++;
        }
        if ((match_fold(low, flags) & 0xFFu) <= c && c <= (match_fold(high, flags) & 0xFFu)) {
            matched = true;
            break;
        }
    }
    if (matched) {
        // The rest of the set up to its "]".
        while (*p != u']') {
            if (*p == 0) return nullptr;
            if (*p == u'\\' && !(flags & MATCH_NOESCAPE) && p[1]) ++p;
            ++p;
        }
    }
    // Either way p now stands on the "]". A hit in a negated set and a miss in a plain one both
    // fail.
    if (matched == negated) return nullptr;
    return p + 1;
}

bool match_here(const MatchText& text, const char16_t* p, const char16_t* s, int flags) {
    for (;;) {
        switch (*p) {
            case u'(': {
                // Each alternative is tried together with all that follows the group. For
                // "(a|ab)c" on "abc", "a" leads on to "c" against "b" and fails, then "ab" leads
                // on to "c" and matches.
                for (const char16_t* q = p + 1; q; q = next_alternative(q))
                    if (match_here(text, q, s, flags)) return true;
                return false;
            }
            case u',':
            case u'|':
                // Reaching a separator means the alternative before it has matched, so its
                // siblings are skipped. Outside any group this runs to the pattern's end.
                p = past_close(p + 1);
                continue;
            case u')':
                ++p;
                continue;
            case u'*': {
                while (*p == u'*') ++p;
                if ((flags & MATCH_PERIOD) && leading_period(text, s, flags)) return false;
                if (*p) {
                    for (;; ++s) {
                        // The rest is tried before s moves, so the star can also cover nothing,
                        // and the text's end is still offered to the rest before giving up.
                        if (match_here(text, p, s, flags & ~MATCH_PERIOD)) return true;
                        if (*s == 0 || ((flags & MATCH_PATHNAME) && *s == u'/')) return false;
                    }
                }
                // A '/' left over ends the name the '*' may cover: fine
                // when a leading part of the path is all that must match.
                if (flags & MATCH_PATHNAME)
                    for (; *s; ++s)
                        if (*s == u'/') return (flags & MATCH_LEADDIR) != 0;
                return true;
            }
            case u'?':
                if (*s == 0 || ((flags & MATCH_PATHNAME) && *s == u'/')) return false;
                if ((flags & MATCH_PERIOD) && leading_period(text, s, flags)) return false;
                ++p;
                ++s;
                continue;
            case u'[':
                if (*s == 0 || ((flags & MATCH_PATHNAME) && *s == u'/')) return false;
                if ((flags & MATCH_PERIOD) && leading_period(text, s, flags)) return false;
                p = match_set(p + 1, *s, flags);
                if (!p) return false;
                ++s;
                continue;
            case 0:
                // With MATCH_LEADDIR the pattern "src" also accepts "src/a.c".
                return *s == 0 || ((flags & MATCH_LEADDIR) && *s == u'/');
            case u'\\':
                // A backslash that ends the pattern has nothing to escape and stands for itself.
                if (!(flags & MATCH_NOESCAPE) && p[1]) ++p;
                [[fallthrough]];
            default:
                if (*s == 0 || match_fold(*p, flags) != match_fold(*s, flags)) return false;
                ++p;
                ++s;
                continue;
        }
    }
}

}  // namespace

bool fxdomatch(const char16_t* pattern, const char16_t* string, int flags) {
    if (!pattern || !string) return false;
    return match_here(MatchText{string}, pattern, string, flags);
}

bool fxfilematch(const FXWString& pattern, const FXWString& string, int flags) {
    // p and s point into these copies, which must outlive the loop.
    FXWString pattern_copy(pattern);
    FXWString string_copy(string);
    const char16_t* p = pattern_copy.getTerminatedBuffer();
    const char16_t* s = string_copy.getTerminatedBuffer();
    if (!p || !s) return false;
    for (;;) {
        if (fxdomatch(p, s, flags)) return true;
        // For "*.cpp,*.h" on "a.h" the first round fails, then p moves to "*.h" and matches.
        p = next_alternative(p);
        if (!p) return false;
    }
}
