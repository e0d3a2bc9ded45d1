#pragma once
// The older path functions, which also know a leading drive letter and ':'.
#include "toolkit/wstring.h"

// "~" or "~/..." with the home directory; other paths unchanged.
FXWString fxexpandtilde(const FXWString& path);
FXWString fxjoinpath(const FXWString& directory, const FXWString& name);
// The path when it is a directory, else up to its last '/' (inclusive),
// else the working directory.
FXWString fxdirpart(const FXWString& path);
FXWString fxnamepart(const FXWString& path);
// The name part without its last extension; empty for ".name".
FXWString fxtitlepart(const FXWString& path);
FXWString fxextpart(const FXWString& path);
// The text before the first separator, removed from the text with the
// separators after it; empty (text unchanged) when there is none.
FXWString fxsplitfirst(FXWString& text, char16_t separator);
FXWString fxsimplifypath(const FXWString& path);
FXWString fxparentdir(const FXWString& path);
bool fxistoppath(const FXWString& path);
FXWString fxmakeabsolute(const FXWString& base, const FXWString& path);
FXWString fxsearchpath(const FXWString& list, const FXWString& name);
// "path.~1~", "path.~2~", ...: the first that does not exist.
FXWString fxbackupname(const FXWString& path);
