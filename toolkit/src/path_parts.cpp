/*
 * Takes paths apart, joins them and makes them absolute, working on the text and asking the file
 * system only where existence or the current directory matters. A relative path goes through
 * fxmakeabsolute(), which expands a leading tilde, joins the path to a base and simplifies the
 * result; fxsearchpath() does this for list elements until a file exists. '/' is the separator,
 * and a drive prefix such as "c:" is recognised as well.
 */
#include "toolkit/path_parts.h"

#include <unicode/uchar.h>

#include "toolkit/wide_path.h"

namespace {

bool drive_prefix(const FXWString& path) {
    return path.length() >= 2 && u_isalpha(path.charAt(0)) && path.charAt(1) == u':';
}

// "/a" and "c:/a" are absolute; "c:a" is not, because no slash follows the colon.
bool absolute_with_drive(const FXWString& path) {
    return (!path.isEmpty() && path.charAt(0) == u'/') || (drive_prefix(path) && path.length() >= 3 && path.charAt(2) == u'/');
}

bool ends_with_slash(const FXWString& path) { return !path.isEmpty() && path.charAt(path.length() - 1) == u'/'; }

}  // namespace

FXWString fxexpandtilde(const FXWString& path) {
    if (path.isEmpty() || path.charAt(0) != u'~') return path;
    // "~" and "~/x" are expanded; "~name/x" comes back unchanged.
    if (path.length() > 1 && path.charAt(1) != u'/') return path;
    FXWString result = fxhomedir();
    result.append(path, 1, path.length() - 1);
    return result;
}

FXWString fxjoinpath(const FXWString& directory, const FXWString& name) {
    FXWString result = fxexpandtilde(directory);
    // An empty directory adds no slash, so the name stays relative instead of landing under the
    // root.
    if (!result.isEmpty() && !ends_with_slash(result)) result.append(u'/');
    result.append(name);
    return result;
}

FXWString fxdirpart(const FXWString& path) {
    if (fxisdir(path)) return path;
    int32_t slash = path.findLast(u'/');
    // The slash stays on the result: "/a/b" gives "/a/" when it is not itself a directory.
    if (slash >= 0) return FXWString(path, 0, slash + 1);
    FXWString current;
    fxgetcurrentdir(current);
    return current;
}

FXWString fxnamepart(const FXWString& path) {
    FXWString rest = drive_prefix(path) ? FXWString(path, 2) : path;
    // Without a slash findLast() gives -1, so the copy starts at 0 and keeps the whole name.
    return FXWString(rest, rest.findLast(u'/') + 1);
}

FXWString fxtitlepart(const FXWString& path) {
    FXWString name = fxnamepart(path);
    int32_t dot = name.findLast(u'.');
    // ".profile" has nothing before its only dot and gives an empty title; "a.tar.gz" gives
    // "a.tar".
    if (dot == 0) return {};
    return dot < 0 ? name : FXWString(name, 0, dot);
}

FXWString fxextpart(const FXWString& path) {
    int32_t dot = path.findLast(u'.');
    return dot < 0 ? FXWString() : FXWString(path, dot + 1);
}

FXWString fxsplitfirst(FXWString& text, char16_t separator) {
    int32_t at = text.find(separator);
    // No separator also gives an empty result but leaves the text untouched, so callers must then
    // take the remainder themselves or they would loop forever.
    if (at < 0) return {};
    FXWString first(text, 0, at);
    int32_t rest = at;
    while (rest < text.length() && text.charAt(rest) == separator) ++rest;
    // The whole run of separators goes: "a//b" returns "a" and leaves "b".
    text.remove(0, rest);
    return first;
}

FXWString fxsimplifypath(const FXWString& path) {
    FXWString result;
    FXWString rest(path);
    if (!path.isEmpty() && path.charAt(0) == u'/') {
        result.append(u'/');
        rest.remove(0, 1);
    }
    while (!rest.isEmpty()) {
        FXWString component = fxsplitfirst(rest, u'/');
        // The last component has no slash after it, so it is taken from the rest here.
        if (component.isEmpty() && rest.indexOf(u'/') < 0) {
            component = rest;
            rest.remove();
        }
        if (component.isEmpty() || component == FXWString(u".")) continue;
        if (component == FXWString(u"..")) {
            // ".." drops the last written component, but never climbs above a leading "/":
            // "/a/../../b" gives "/b", while "a/../../b" gives "../b".
            int32_t last = ends_with_slash(result) ? result.findLast(u'/', result.length() - 1) : result.findLast(u'/');
            int32_t slashes = 0;
            for (int32_t i = 0; i < result.length(); ++i) slashes += result.charAt(i) == u'/';
            FXWString written(result, last + 1);
            if (result.findLast(u'/') < 0 || written == FXWString(u"../")) {
                // Nothing known above: ".." stays, also after another "..".
                result.append(u"../", 3);
            } else if (!(slashes == 1 && result.charAt(0) == u'/')) {
                result.truncate(last + 1);
            }
            continue;
        }
        result.append(component);
        result.append(u'/');
    }
    // Only a path that ended with '/' keeps it after its last component.
    if (result.length() > 1 && ends_with_slash(result) && !ends_with_slash(path)) result.truncate(result.length() - 1);
    return result;
}

bool fxistoppath(const FXWString& path) {
    if (path.length() == 1) return path.charAt(0) == u'/';
    return path.length() == 3 && drive_prefix(path) && path.charAt(2) == u'/';
}

FXWString fxparentdir(const FXWString& path) {
    if (fxistoppath(path)) return path;
    int32_t slash = path.findLast(u'/');
    // A trailing slash is not a level of its own: "/a/b/" gives "/a", like "/a/b".
    if (slash >= 0 && slash == path.length() - 1) slash = path.findLast(u'/', slash);
    if (slash < 0) return path;
    if (slash == 0) return FXWString(u"/");
    // "c:/x" gives "c:/" with its slash, the form fxistoppath() accepts as a top.
    if (slash == 2 && drive_prefix(path)) return FXWString(path, 0, 3);
    return FXWString(path, 0, slash);
}

FXWString fxmakeabsolute(const FXWString& base, const FXWString& path) {
    FXWString expanded = fxexpandtilde(path);
    if (absolute_with_drive(expanded)) return fxsimplifypath(expanded);
    FXWString directory = base;
    if (directory.isEmpty()) fxgetcurrentdir(directory);
    return fxsimplifypath(fxjoinpath(directory, expanded));
}

FXWString fxsearchpath(const FXWString& list, const FXWString& name) {
    if (absolute_with_drive(name)) return fxexists(name) ? name : FXWString();
    FXWString base;
    fxgetcurrentdir(base);
    base.append(u'/');
    FXWString rest(list);
    for (;;) {
        FXWString element = fxsplitfirst(rest, u':');
        // An empty remainder is still tried, so an empty list or a trailing ':' searches the
        // current directory.
        bool last = element.isEmpty() && rest.indexOf(u':') < 0;
        if (last) element = rest;
        FXWString candidate = fxmakeabsolute(base, fxjoinpath(element, name));
        if (fxexists(candidate)) return candidate;
        if (last) return {};
    }
}

FXWString fxbackupname(const FXWString& path) {
    for (int n = 1;; ++n) {
        FXWString candidate(path);
        candidate.append(FXWString().formatUTF16(u".~%d~", n));
        if (!fxexists(candidate)) return candidate;
    }
}
