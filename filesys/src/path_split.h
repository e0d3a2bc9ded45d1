#pragma once
// Splitting a driver path into its parent folder and last name.
#include <string>

// "C:\a\b\" -> "C:\a\" and "b"; false for the root.
inline bool split_entry(const std::u16string& full, std::u16string& parent, std::u16string& name)
{
    std::u16string text = full;
    if (!text.empty() && text.back() == u'\\')
        text.pop_back();
    const std::size_t slash = text.rfind(u'\\');
    if (slash == std::u16string::npos || slash + 1 >= text.size())
        return false;
    parent = text.substr(0, slash + 1);
    name = text.substr(slash + 1);
    return true;
}
