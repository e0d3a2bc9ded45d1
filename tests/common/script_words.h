#pragma once
// Words of a test driver's script line: blanks separate, double quotes keep
// blanks (a quoted empty word is still a word).
#include <string>
#include <vector>

inline std::vector<std::string> split_script_words(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, have = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            have = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
            if (have)
                words.push_back(word);
            word.clear();
            have = false;
        } else {
            word.push_back(c);
            have = true;
        }
    }
    if (have)
        words.push_back(word);
    return words;
}
