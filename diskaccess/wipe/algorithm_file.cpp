// Reader and writer of the algorithm file: 8-bit text, CR LF line ends, a
// "[COMMON]" section with the code page, then one section per algorithm with
// ";" description lines, pattern definitions and "write"/"verify" lines.
#include "wipe/algorithm_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <strings.h>
#include <vector>

#include "diskaccess/wipe_algorithm.h"
#include "diskaccess/wipe_random.h"
#include "runtime/file.h"

namespace {

constexpr std::size_t max_value_length = 255;
constexpr std::uint32_t description_width = 70;

// The sizes are compared first because the views need not end in a zero and strncasecmp must not
// read past them.
bool equals_ignore_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool is_prefix_ignore_case(std::string_view text, std::string_view word) {
    return text.size() <= word.size() && strncasecmp(text.data(), word.data(), text.size()) == 0;
}

bool is_control(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 32 || u == 127;
}

// Spaces anywhere go; trailing control characters are cut.
std::string compact(std::string_view line) {
    // Turns "write  =0x55 ,3" with its CR into "write=0x55,3". The spaces have to go before the
    // split, since a number followed by one would not pass as numeric.
    std::string out;
    out.reserve(line.size());
    for (char c : line)
        if (c != ' ')
            out.push_back(c);
    while (!out.empty() && static_cast<unsigned char>(out.back()) < 32)
        out.pop_back();
    return out;
}

// The value's number when it is the second (or third, ...) value and numeric.
bool number_at(const WKeyValues& kv, std::size_t position, std::int32_t& number) {
    // On failure the number is left untouched, so callers set their default before the call.
    if (kv.values.size() <= position || !kv.values[position].is_number)
        return false;
    number = kv.values[position].number;
    return true;
}

}  // namespace

// Splits at the first equals sign and then at each separator; "write=0x55,3" gives the key "write"
// and the numbers 85 and 3. Success means at least one value, which is why callers use the front
// value without a test. After a failure the output may be partly filled.
bool WSplitKeyValues(std::string_view text, char separator, WKeyValues& out) {
    out.key.clear();
    out.values.clear();
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return false;
    out.key = std::string(text.substr(0, equals));
    std::string_view rest = text.substr(equals + 1);
    while (true) {
        const std::size_t cut = rest.find(separator);
        const std::string_view piece = rest.substr(0, cut);
        if (piece.size() > max_value_length)
            return false;
        WValue value;
        value.text = std::string(piece);
        if (value.text.empty()) {
            value.is_number = true;
            value.number = 0;
        } else {
            char* end = nullptr;
            errno = 0;
            // Base 0 lets the prefix choose the base: "0x1F" is 31, "010" is 8 and "10" is ten.
            // Any character left over makes the value text.
            const long number = std::strtol(value.text.c_str(), &end, 0);
            value.is_number = end && *end == '\0' && end != value.text.c_str();
            // Keeps the low 32 bits, so that with a 64-bit long "0xFFFFFFFF" is stored as -1.
            value.number = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long>(number)));
        }
        out.values.push_back(std::move(value));
        if (cut == std::string_view::npos)
            break;
        // A trailing separator leaves one more, empty value, which counts as 0. "write=0x55,"
        // therefore asks for a repeat of 0, and WAlgorithm::ParseLine refuses it.
        rest = rest.substr(cut + 1);
    }
    return true;
}

// The key may be shortened: "w" and "WR" are write passes and "ver" is a verify pass. A pattern
// whose name is such a beginning cannot be defined, and an empty key counts as write.
std::int32_t WClassifyPassKey(std::string_view key) {
    if (is_prefix_ignore_case(key, "write"))
        return WPass::write;
    if (is_prefix_ignore_case(key, "verify"))
        return WPass::verify;
    return WPass::definition;
}

// ---- reading ----

void WAlgorithm::AppendDescription(std::string_view text, char following) {
    // Turns the two characters backslash and n back into a line break, the reverse of what
    // WAlgorithm::Save does. The added space joins the words of two wrapped lines, unless the
    // character after the text is already a space.
    std::string& d = description_;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            d.push_back('\n');
            ++i;
        } else {
            d.push_back(text[i]);
        }
    }
    if (following != ' ')
        d.push_back(' ');
}

// Expects a line without spaces. A definition only adds a named pattern; a write or verify line
// adds a pass that points to a pattern found by name, taken from the pass before, or made on the
// spot.
bool WAlgorithm::ParseLine(std::string_view line, char following) {
    if (!line.empty() && line.front() == ';') {
        AppendDescription(line.substr(1), following);
        return true;
    }
    WKeyValues kv;
    if (!WSplitKeyValues(line, ',', kv))
        return false;
    const std::int32_t kind = WClassifyPassKey(kv.key);
    const std::string& v = kv.values.front().text;
    std::int32_t number = 0;

    if (kind == WPass::definition) {
        std::unique_ptr<WPattern> pattern;
        if (equals_ignore_case(v, "random")) {
            // The default size of 1 stays when the second value is absent or not numeric.
            std::int32_t size = 1;
            number_at(kv, 1, size);
            pattern = random_pattern(size, kv.key);
        } else if (kv.values.front().is_number) {
            pattern = byte_pattern(kv.values.front().number, kv.key);
        } else {
            pattern = text_pattern(v, kv.key, nullptr);
        }
        // A complement of an unknown pattern makes no pattern: refuse the line.
        if (!pattern)
            return false;
        AppendPattern(std::move(pattern));
        return true;
    }

    auto pass = std::make_unique<WPass>();
    pass->Init(++pass_counter_, kind);
    // Has to be taken before the new pass is appended, or "previous" would mean the pass itself.
    // The pointer stays good when the list grows, because the list holds owners and not the
    // passes.
    const WPass* previous = passes_.empty() ? nullptr : passes_.back().get();
    WPass* current = pass.get();
    AppendPass(std::move(pass));

    WPattern* pattern = nullptr;
    std::int32_t repeat = 1;
    // Shares the earlier pass's pattern object instead of copying it. Without an earlier pass the
    // word is looked up like any other name.
    if (equals_ignore_case(v, "previous") && previous)
        pattern = previous->GetPattern();
    else
        pattern = FindPattern(v);

    if (pattern) {
        // Found by reference: the count is the value after the reference.
        if (number_at(kv, 1, number))
            repeat = number;
    } else if (equals_ignore_case(v, "random")) {
        // Here the second value is the size, so the repeat count moves to the third: "random,4,3"
        // is size 4 run three times, while "0x55,3" is one byte value run three times.
        std::int32_t size = 1;
        number_at(kv, 1, size);
        pattern = AppendPattern(random_pattern(size, {}));
        if (number_at(kv, 2, number))
            repeat = number;
    } else {
        std::unique_ptr<WPattern> made = kv.values.front().is_number
                                             ? byte_pattern(kv.values.front().number, {})
                                             : text_pattern(v, {}, previous);
        // A verify pass never uses its pattern: "previous" with nothing
        // before it reads as it always did (the algorithm is then refused as
        // one that verifies first).
        if (!made && kind == WPass::verify && equals_ignore_case(v, "previous"))
            made = byte_pattern(0, {});
        if (!made)
            return false;
        pattern = AppendPattern(std::move(made));
        if (number_at(kv, 1, number))
            repeat = number;
    }
    // A pass that runs no time writes nothing: the algorithm would report a
    // wipe it did not make.
    if (repeat < 1) {
        passes_.pop_back();
        // The number is given back together with the pass, so the numbering keeps no gap.
        --pass_counter_;
        return false;
    }
    current->SetPattern(pattern, repeat);
    return true;
}

// Sorts a line by its first character and hands it to the section that is open: the common one, or
// the last algorithm added. Comments and empty lines are accepted anywhere, but a description or
// pass line before the first section fails.
bool WContainer::ParseLine(std::string_view line) {
    if (line.empty() || line.front() == '/' || line.front() == '#')
        return true;

    if (line.front() == '[') {
        const std::size_t close = line.find(']');
        if (close == std::string_view::npos)
            return false;
        const std::string_view name = line.substr(1, close - 1);
        if (equals_ignore_case(name, "common")) {
            in_common_ = true;
            return true;
        }
        in_common_ = false;
        ++index_counter_;
        return AddAlgorithm(index_counter_, name);
    }

    // Handled before the line is compacted, because descriptions must keep their spaces.
    if (line.front() == ';') {
        if (algorithms_.empty())
            return false;
        // The line's last character (the CR) is left out of the text.
        const std::string_view text = line.substr(1, line.size() >= 2 ? line.size() - 2 : 0);
        algorithms_.back()->AppendDescription(text, line.back());
        return true;
    }

    const std::string compacted = compact(line);
    if (in_common_) {
        WKeyValues kv;
        if (!WSplitKeyValues(compacted, ',', kv))
            return false;
        // Other keys of the common section are accepted and ignored, as long as the line has an
        // equals sign.
        if (equals_ignore_case(kv.key, "cp"))
            SetCodePage(kv.values.front().text);
        return true;
    }
    if (algorithms_.empty())
        return false;
    return algorithms_.back()->ParseLine(compacted);
}

bool WContainer::Parse(std::string_view text, WRandom* random) {
    if (!random) {
        // Algorithms built earlier may draw from an owned source: keep it.
        if (!owned_random_)
            owned_random_ = std::make_unique<WProgramRandom>();
        random = owned_random_.get();
    }
    // Set before the first line is parsed.
    random_ = random;
    failed_line_ = 0;

    // Algorithms from earlier calls lie below this mark and must not be removed for an error in
    // this text.
    const std::size_t kept_before = algorithms_.size();
    bool skipping = false;  // inside a section that holds an unreadable line
    std::size_t number = 1;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t lf = text.find('\n', pos);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        const std::string_view line = text.substr(pos, end - pos);
        if (skipping && !line.empty() && line.front() == '[')
            skipping = false;
        if (!skipping && !ParseLine(line)) {
            if (failed_line_ == 0)
                failed_line_ = number;
            // The section's algorithm may have lost a step: it goes, and the
            // rest of the section with it. A broken header's lines belong to
            // no algorithm and are skipped as well.
            const bool header = !line.empty() && line.front() == '[';
            if (!header && !in_common_ && algorithms_.size() > kept_before) {
                algorithms_.pop_back();
                --index_counter_;
            }
            skipping = true;
        }
        // The position is left on the LF, so the loop below counts it and always moves on. Line
        // numbers start at 1 and include blank lines.
        pos = end;
        // Skips the LF, empty lines and leading control characters of the
        // next line, counting the line ends on the way.
        while (pos < text.size() && is_control(text[pos])) {
            if (text[pos] == '\n')
                ++number;
            ++pos;
        }
    }
    return failed_line_ == 0;
}

bool WContainer::Load(si_file& file, WRandom* random) {
    const std::uint64_t size = file.size() & 0xFFFFFFFFu;
    std::vector<char> buffer;
    try {
        buffer.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        file.keep_error(fe_no_memory);
        return false;
    }
    std::size_t got = 0;
    file.read(buffer.data(), buffer.size(), got);
    // A short read is recorded in the file, yet the part that arrived is still parsed.
    if (got < buffer.size())
        file.keep_error(fe_end);
    const bool parsed = Parse(std::string_view(buffer.data(), std::min(got, buffer.size())), random);
    // False does not mean empty: the sections that could be read stay in the container.
    return parsed && !algorithms_.empty();
}

// ---- writing ----

void WWriteText(o_file& file, std::string_view text) {
    // Nothing is returned; a short write is left as an error in the file, which is where a caller
    // has to look.
    std::size_t done = 0;
    file.write(text.data(), text.size(), done);
    if (done < text.size())
        file.keep_error(fe_disk_full);
}

void WWriteLine(o_file& file, std::string_view text) {
    WWriteText(file, text);
    WWriteText(file, "\r\n");
}

// Writes the value in the form that ParseLine takes. The bytes 0x55 and 0xAA become "0x55:0xAA",
// joined by a colon because the comma separates the repeat count.
void WPattern::Save(o_file& file) const {
    if (kind == kind_random) {
        WWriteText(file, "random, " + std::to_string(size));
    } else if (kind == kind_complement) {
        WWriteText(file, "!previous");
    } else {
        std::string text;
        char hex[8];
        for (std::size_t i = 0; i < data_.size(); ++i) {
            std::snprintf(hex, sizeof hex, "0x%02lX", static_cast<unsigned long>(data_[i]));
            if (i)
                text.push_back(':');
            text += hex;
        }
        WWriteText(file, text);
    }
}

// Patterns are written out by value, so a write pass that used a named pattern no longer needs its
// definition. A verify pass always refers to the pass before it.
void WPass::Save(o_file& file) const {
    if (kind == verify) {
        WWriteText(file, "verify = previous");
    } else if (kind == definition) {
        WWriteText(file, pattern ? pattern->name : std::string());
        WWriteText(file, "  =");
        if (pattern)
            pattern->Save(file);
    } else {
        WWriteText(file, "write  =");
        if (pattern)
            pattern->Save(file);
    }
    // A count of 1 is what the reader assumes when none is given. After a random pattern this
    // lands in the third value, as in "random, 4 ,3".
    if (repeat_count > 1)
        WWriteText(file, " ," + std::to_string(repeat_count));
    WWriteLine(file, {});
}

void WAlgorithm::Save(o_file& file) const {
    WWriteLine(file, "[" + name_ + "]");

    const std::string& d = description_;
    const std::size_t length = d.size();
    std::size_t pos = 0;
    while (pos < length) {
        std::size_t n = 1;
        // A chunk takes at least 70 characters and then runs on to the next space, so no word is
        // split; only the last may be shorter. If that space is at index 74, the first line holds
        // 0 to 73, and the reader puts the space back.
        while (!(pos + n >= length || (n >= description_width && d[pos + n] == ' ')))
            ++n;
        // A chunk that starts at a break space leaves that space out.
        const std::size_t from = d[pos] == ' ' ? pos + 1 : pos;
        const std::size_t to = std::min(from + n, length);
        std::string line = ";";
        for (std::size_t i = from; i < to; ++i) {
            // A real line break would end the description line in the file, so it is written as
            // two characters.
            if (d[i] == '\n')
                line += "\\n";
            else
                line.push_back(d[i]);
        }
        WWriteLine(file, line);
        pos = from + n;
    }
    for (const auto& pass : passes_)
        pass->Save(file);
}

// The result is true even when a write fell short; such a failure shows only in the file's kept
// error.
bool WContainer::Save(o_file& file) const {
    WWriteLine(file, "[COMMON]");
    WWriteText(file, "CP = ");
    WWriteLine(file, code_page_);
    for (const auto& algorithm : algorithms_) {
        WWriteLine(file, {});
        algorithm->Save(file);
    }
    return true;
}
