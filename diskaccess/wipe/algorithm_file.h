#pragma once
// The algorithm file's line pieces: key = values lines and the CR LF text
// the writer puts out.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class o_file;

// One value of a key = values line.
struct WValue {
    std::string text;
    bool is_number = false;
    std::int32_t number = 0;
};

struct WKeyValues {
    std::string key;
    std::vector<WValue> values;
};

// Splits "key=v1<sep>v2..."; false without "=" or with a value of more than
// 255 characters.
bool WSplitKeyValues(std::string_view text, char separator, WKeyValues& out);
// 1 write, 2 verify, 0 a pattern definition named by the key.
std::int32_t WClassifyPassKey(std::string_view key);

// Writes text (short writes set error 4 unless the file has an error).
void WWriteText(o_file& file, std::string_view text);
// Writes text and CR LF.
void WWriteLine(o_file& file, std::string_view text);
