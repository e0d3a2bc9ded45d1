// The settings file: reading it line by line, writing it back, and the
// default file hooks on C streams.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/file_name_codec.h"
#include "toolkit/codepage.h"
#include "toolkit/diagnostics.h"
#include "toolkit/settings.h"
#include "toolkit/wide_path.h"

namespace {

// Limits of the reader: a longer section name or key is refused with a warning, not cut. Blanks
// before the '=' count towards the key's limit, as they are removed later.
constexpr size_t kMaxSectionName = 200;
constexpr size_t kMaxKey = 199;

// The cast matters for bytes from 128 up: where char is signed they would be negative, which the
// ctype functions do not accept.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool is_print(char c) { return std::isprint(static_cast<unsigned char>(c)) != 0; }

bool is_section_char(char c) { return is_alnum(c) || c == '_' || c == '-' || c == '.' || c == ' '; }
bool is_key_char(char c) { return is_section_char(c) || c == '/' || c == '\\' || c == ':'; }

// A digit of "\xHH": up to '9' its value, else its upper-case form minus
// 55; nothing further is checked.
int escape_digit(char c) {
    // 'f' becomes 'F', 70 - 55 = 15. Characters that are no digits can give negative or large
    // results, which the caller cuts down to a byte.
    const int byte = static_cast<unsigned char>(c);
    return byte <= '9' ? byte - '0' : std::toupper(byte) - 55;
}

// Each byte becomes the unit of the same value.
FXWString units_of(const std::string& bytes) {
    FXWString text;
    for (char c : bytes) text.append(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return text;
}

std::string narrow(const FXWString& text) {
    FXWString copy(text);
    std::unique_ptr<char[]> bytes;
    fxutf16tocodepage(bytes, copy.getTerminatedBuffer(), nullptr);
    return bytes ? std::string(bytes.get()) : std::string();
}

std::string file_name_bytes(const FXWString& file) {
    FXWString copy(file);
    native_name bytes(to_native_name(copy.getTerminatedBuffer()));
    return bytes ? std::string(bytes.get()) : std::string();
}

// One line's parse, with where it came from for the warnings.
class LineReader {
public:
    // The file name is held by reference and must outlive the reader, as the local string in
    // loadText() does.
    LineReader(FXSettings& settings, const std::string& file, bool mark)
        : settings_(settings), file_(file), mark_(mark) {}

    // Blank lines and those starting with '#' or ';' are skipped. An entry goes to the section
    // opened last, so one before the first header has nowhere to go and is refused.
    void parse(const char* p, int32_t line) {
        line_ = line;
        while (is_space(*p)) ++p;
        if (*p == '\0' || *p == '#' || *p == ';') return;
        if (*p == '[') return section(p + 1);
        if (!section_) return warn("settings entry should follow a section");
        entry(p);
    }

    void warn(const char* what) const { fxwarn("%s:%d: %s.\n", file_.c_str(), line_, what); }
    // A line that is too long never reaches parse(), which sets line_ otherwise, so the number is
    // passed in here.
    void warn_at(int32_t line, const char* what) {
        line_ = line;
        warn(what);
    }

private:
    void section(const char* p) {
        std::string name;
        // The terminating zero is not a section character, so a header without ']' stops with a
        // warning and the scan cannot leave the line. Text after the ']' is ignored.
        for (; *p != ']'; ++p) {
            if (!is_section_char(*p)) return warn("illegal section name");
            if (name.size() == kMaxSectionName) return warn("section name to long");
            name += *p;
        }
        if (name.empty()) return warn("illegal section name");
        section_ = static_cast<FXStringDict*>(settings_.insert(units_of(name), nullptr, false));
    }

    void entry(const char* p) {
        std::string key;
        for (; *p != '='; ++p) {
            // The zero would be refused as an illegal character anyway; testing it first gives the
            // clearer message.
            if (*p == '\0') return warn("expected FX_C('=') to follow key");
            if (!is_key_char(*p)) return warn("illegal key name");
            if (key.size() == kMaxKey) return warn("key name to long");
            key += *p;
        }
        while (!key.empty() && key.back() == ' ') key.pop_back();
        // Reached with nothing left when the '=' comes first or has just blanks before it.
        if (key.empty()) return warn("illegal key name");
        ++p;
        while (is_space(*p)) ++p;
        FXWString value;
        if (*p == '"') {
            if (!quoted(p + 1, value)) return warn("error parsing value");
        } else {
            // An unquoted value ends at the first space: a b reads as a. This is why quote() asks
            // for quotes as soon as a value holds a space.
            for (; *p && is_print(*p) && !is_space(*p); ++p) value.append(static_cast<char16_t>(static_cast<unsigned char>(*p)));
        }
        // The escape \x00 can put a zero unit into the value. It is cut there, because the text is
        // handed on as a zero-terminated buffer.
        const int32_t end = value.indexOf(u'\0');
        if (end >= 0) value.truncate(end);
        // mark_ decides whether the entry is written back later: values from a shared file are
        // loaded without it and stay out of the user's file.
        section_->replace(units_of(key), value.getTerminatedBuffer(), mark_);
    }

    // Decodes up to the closing quote and fails if the line ends first; what follows the closing
    // quote is not looked at.
    static bool quoted(const char* p, FXWString& value) {
        for (;;) {
            char c = *p;
            if (c == '\0') return false;
            if (c == '"') return true;
            if (c != '\\') {
                value.append(static_cast<char16_t>(static_cast<unsigned char>(c)));
                ++p;
                continue;
            }
            c = *++p;
            switch (c) {
                case '\0': return false;
                case 'a': value.append(u'\a'); break;
                case 'b': value.append(u'\b'); break;
                case 'f': value.append(u'\f'); break;
                case 'n': value.append(u'\n'); break;
                case 'r': value.append(u'\r'); break;
                case 't': value.append(u'\t'); break;
                case 'v': value.append(u'\v'); break;
                case 'x':
                    // Tested from left to right, so p[2] is not read when the line already ends at
                    // p[1].
                    if (p[1] == '\0' || p[2] == '\0') return false;
                    // Only the low byte: the writer keeps no more, so two
                    // characters that are not hex digits must not make a
                    // wider unit that reads back as another.
                    value.append(static_cast<char16_t>((escape_digit(p[1]) * 16 + escape_digit(p[2])) & 0xFF));
                    // Leaves p on the second digit; the step after the switch moves past it.
                    p += 2;
                    break;
                default: value.append(static_cast<char16_t>(static_cast<unsigned char>(c))); break;
            }
            ++p;
        }
    }

    FXSettings& settings_;
    const std::string& file_;
    const bool mark_;
    // Null until a valid header has been read; the dictionary belongs to the settings, not to the
    // reader.
    FXStringDict* section_ = nullptr;
    int32_t line_ = 0;
};

FILE* stream_of(FXSettingsHandle handle) { return reinterpret_cast<FILE*>(handle); }

}  // namespace

// The result tells whether the file could be opened. Refused lines are reported as warnings and do
// not make it false.
bool FXSettings::loadText(const FXWString& file, bool mark) {
    FXSettingsHandle handle = 0;
    openForReading(handle, file);
    if (!handle) return false;
    const std::string name = file_name_bytes(file);
    LineReader reader(*this, name, mark);
    // A line comes in pieces of the buffer's size and is parsed whole, so
    // that what saveText wrote reads back as it was.
    char buffer[kLineCapacity];
    std::string line;
    bool open = false;
    bool too_long = false;
    int32_t number = 0;
    // Takes off one '\n' and then one '\r', so lines ending in CR LF read like those ending in LF.
    // The number goes up for refused lines too, which keeps later warnings on the right line.
    const auto finish = [&] {
        ++number;
        size_t content = line.size();
        if (content > 0 && line[content - 1] == '\n') --content;
        if (content > 0 && line[content - 1] == '\r') --content;
        if (too_long || content > kMaxLineLength) reader.warn_at(number, "line too long, ignored");
        else reader.parse(line.c_str(), number);
        line.clear();
        open = too_long = false;
    };
    while (readLine(buffer, kLineCapacity, handle)) {
        // Keeps strlen inside the buffer whatever readLine left in its last byte.
        buffer[kLineCapacity - 1] = '\0';
        const size_t length = std::strlen(buffer);
        open = true;
        // Once a line is too long its further pieces are read but not kept, so memory stays
        // bounded however long it runs.
        if (!too_long) {
            line.append(buffer, length);
            // Room for a line end; past that the line is refused whole.
            if (line.size() > kMaxLineLength + 2) {
                too_long = true;
                // Swapping with an empty string gives the memory back, which clear() need not do.
                std::string().swap(line);
            }
        }
        if (readLineEnded(buffer, length, handle)) finish();
    }
    // Needed when the file ends without a newline just as a piece is full: the piece looks
    // unfinished, and the next read finds nothing more.
    if (open) finish();
    closeFile(handle, true);
    return true;
}

bool FXSettings::readLineEnded(const char* piece, size_t length, FXSettingsHandle) {
    // A piece shorter than the buffer allows ended at a newline, a zero byte or the end of the
    // file. A full one ends the line only with a newline as its last character. An empty piece
    // passes the first test, so piece[-1] is not read.
    return length < static_cast<size_t>(kLineCapacity - 1) || piece[length - 1] == '\n';
}

// The counterpart of LineReader::quoted(): a tab becomes \t and the unit 0xE9 becomes \xE9. It
// returns the text without the quotes and reports through needs_quotes whether the caller must add
// them. A null or empty value gives empty text and needs none.
std::string FXSettings::quote(const char16_t* value, bool* needs_quotes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    bool quoted = false;
    for (; value && *value; ++value) {
        const char16_t unit = *value;
        if (unit >= 7 && unit <= 13) {
            out += '\\';
            // The letters stand in the order of the codes 7 to 13: a tab is 9, so index 2 gives
            // 't'.
            out += "abtnvfr"[unit - 7];
            quoted = true;
        } else if (unit == u'"' || unit == u'\\') {
            out += '\\';
            out += static_cast<char>(unit);
            quoted = true;
        } else if (unit >= 32 && unit < 127) {
            // Delete (127) is escaped too: the reader would end an unquoted
            // value at it.
            out += static_cast<char>(unit);
            // A space is written as it is but still forces quotes, since the reader ends an
            // unquoted value there.
            quoted |= unit == u' ';
        } else {
            out += "\\x";
            out += kHex[unit >> 4 & 0xF];
            out += kHex[unit & 0xF];
            quoted = true;
        }
    }
    if (needs_quotes) *needs_quotes = quoted;
    return out;
}

// Opens the file at the first section, so settings without sections touch no file and still return
// true. A header is held back until the section has an entry to write, which keeps empty sections
// out of the file.
bool FXSettings::saveText(const FXWString& file) {
    FXSettingsHandle handle = 0;
    bool opened = false;
    bool ok = true;
    for (int32_t s = first(); s < size(); s = next(s)) {
        if (!opened) {
            opened = true;
            openForWriting(handle, file);
            if (!handle) {
                ok = false;
                break;
            }
        }
        const FXStringDict* dict = sectionAt(s);
        if (!dict) continue;
        bool wrote = false;
        for (int32_t e = dict->first(); e < dict->size(); e = dict->next(e)) {
            // Unmarked entries, such as those loaded from a system directory, are not the user's
            // own and stay out.
            if (!dict->mark(e)) continue;
            const std::string entry_key = narrow(dict->key(e)) + "=";
            bool needs_quotes = false;
            std::string value = quote(dict->data(e), &needs_quotes);
            if (needs_quotes) value = "\"" + value + "\"";
            // The same limit as in loadText(), with the newline left out on both sides: a line of
            // exactly kMaxLineLength is written and read back.
            if (entry_key.size() + value.size() > kMaxLineLength) {
                // The reader would ignore it.
                fxwarn("%s: the entry %s in section %s is too long to be written.\n", file_name_bytes(file).c_str(),
                       entry_key.substr(0, entry_key.size() - 1).c_str(), narrow(key(s)).c_str());
                continue;
            }
            if (!wrote) {
                writeText(("[" + narrow(key(s)) + "]").c_str(), handle);
                writeNewline(handle);
                wrote = true;
            }
            writeText(entry_key.c_str(), handle);
            writeText(value.c_str(), handle);
            writeNewline(handle);
        }
        if (wrote) writeNewline(handle);
    }
    // Also reached when no file was opened or opening failed. closeFile() returns true for a null
    // handle, so `ok` has to carry the failure.
    const bool closed = closeFile(handle, false);
    return ok && closed;
}

void FXSettings::openForReading(FXSettingsHandle& handle, const FXWString& file) {
    // Set before the early returns, as a zero handle is how the caller learns that nothing was
    // opened.
    handle = 0;
    const std::string name = file_name_bytes(file);
    if (name.empty()) return;
    // Only a plain file is read: opening a pipe would wait for a writer.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat status {};
    // The check is made on the open descriptor, so it is about the very file that will be read,
    // even if the name changes meanwhile.
    FILE* stream = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? ::fdopen(fd, "r") : nullptr;
    if (!stream) {
        ::close(fd);
        return;
    }
    // From here on the stream owns the descriptor, and closeFile() releases both.
    handle = reinterpret_cast<FXSettingsHandle>(stream);
}

void FXSettings::openForWriting(FXSettingsHandle& handle, const FXWString& file) {
    handle = reinterpret_cast<FXSettingsHandle>(fxwfopen(file, FXWString(u"w")));
}

// Works like fgets but ends a line at a zero byte as well. One place of the buffer is kept for the
// terminator, so at most capacity - 1 characters are stored.
bool FXSettings::readLine(char* buffer, int32_t capacity, FXSettingsHandle handle) {
    if (capacity <= 0) return false;
    FILE* stream = stream_of(handle);
    int32_t stored = 0;
    bool consumed = false;
    while (stored < capacity - 1) {
        const int c = std::getc(stream);
        if (c == EOF) break;
        // Tells an empty piece from the end of the file: a line that starts with a zero byte gives
        // empty text but must return true, or loadText() would stop there.
        consumed = true;
        if (c == '\0') {
            // The line's text ends here: its rest, however long, must not
            // come as a piece of its own, which the parser would take for
            // a line.
            int rest = 0;
            while ((rest = std::getc(stream)) != EOF && rest != '\n') {
            }
            break;
        }
        buffer[stored++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[stored] = '\0';
    return consumed;
}

bool FXSettings::closeFile(FXSettingsHandle handle, bool reading) {
    FILE* stream = stream_of(handle);
    if (!stream) return true;
    if (reading) {
        // Nothing was written, so a failing close loses nothing.
        std::fclose(stream);
        return true;
    }
    // On the medium before anyone renames it over the old file.
    bool ok = std::fflush(stream) == 0 && !std::ferror(stream) && ::fsync(fileno(stream)) == 0;
    // fclose stands first so that the stream is closed even when flushing or syncing has failed.
    return std::fclose(stream) == 0 && ok;
}

// The result is not checked here: the stream remembers a failed write, and closeFile() asks for it
// with ferror.
void FXSettings::writeText(const char* text, FXSettingsHandle handle) { std::fputs(text, stream_of(handle)); }

void FXSettings::writeNewline(FXSettingsHandle handle) { std::fputc('\n', stream_of(handle)); }
