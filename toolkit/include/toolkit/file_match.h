#pragma once
// Wildcard matching of names and paths against pattern lists such as
// "*.txt,*.log" or "*.(cpp,h)".
#include "toolkit/wstring.h"

enum FXMatchFlags : int {
    MATCH_PATHNAME = 1,   // "*", "?" and brackets never match "/"
    MATCH_NOESCAPE = 2,   // a backslash is an ordinary character
    MATCH_PERIOD = 4,     // a leading period (also after "/" with MATCH_PATHNAME) must be literal
    MATCH_LEADDIR = 8,    // the pattern may match a leading part followed by "/"
    MATCH_CASEFOLD = 16,  // letters compare lower-cased
};

// True when some alternative of the pattern (separated by "," or "|" at the
// top level; "(...)" holds nested lists) matches the whole string.
bool fxfilematch(const FXWString& pattern, const FXWString& string, int flags);
// Matches the pattern from that position against the string from that
// position; the string position counts as the string's start. Both texts
// are NUL-terminated.
bool fxdomatch(const char16_t* pattern, const char16_t* string, int flags);
