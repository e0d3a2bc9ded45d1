/*
 * Checks that settings survive the way from text to entries and back, and pins down the warnings,
 * limits and return values on that way. The file tests share a fixture that writes a text to a
 * temporary directory, loads it while capturing stderr, and saves to a second file there, so the
 * input is never overwritten. Names are looked up without regard to case and are written in upper
 * case. Later tests cover typed reads and writes directly on an object, and a subclass that logs
 * its hook calls shows the order in which loading and saving use them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "toolkit/settings.h"

namespace settings_test {

namespace {

FXWString W(const std::string& text) { return FXWString::fromUTF8(text); }

// A null pointer becomes "(none)", so a missing entry can be told from an entry with an empty
// value.
std::string U8(const char16_t* text) {
    if (!text) return "(none)";
    std::string out;
    FXWString(text).toUTF8String(out);
    return out;
}

// Binary mode keeps CR LF and NUL bytes as given. The temporary stream closes at the end of the
// statement, so the bytes are on disk before anything loads them.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class SettingsFile : public testing::Test {
protected:
    // Loads the text as a file and answers the warnings printed.
    std::string Load(const std::string& text, bool mark = true) {
        WriteFile(path_, text);
        testing::internal::CaptureStderr();
        // Loading succeeds even when lines are refused; bad lines show up only in the returned
        // warnings.
        EXPECT_TRUE(settings.loadText(W(path_), mark));
        return testing::internal::GetCapturedStderr();
    }
    std::string Saved() {
        // The same name is used on every call, so a later save replaces the earlier one, and tests
        // can reload the result through dir_.file("out").
        const std::string out = dir_.file("out");
        EXPECT_TRUE(settings.saveText(W(out)));
        return ReadFile(out);
    }
    std::string Entry(const std::string& section, const std::string& key) {
        return U8(settings.readStringEntry(W(section), W(key), nullptr));
    }
    std::string Where(int line) const { return path_ + ":" + std::to_string(line) + ": "; }

    // Must stay declared before path_, whose initializer calls it; members are initialized in
    // declaration order.
    wipertest::TempDir dir_;
    std::string path_ = dir_.file("settings");
    FXSettings settings;
};

TEST_F(SettingsFile, RoundTripQuotesWhatNeedsIt) {
    EXPECT_EQ(Load("[Colors]\nfore = #ff0000\n  name = \"a b\\tc\"\n"), "");
    EXPECT_EQ(Entry("COLORS", "FORE"), "#ff0000");
    EXPECT_EQ(Entry("colors", "Name"), "a b\tc");
    // Entries in the order of their slots.
    EXPECT_EQ(Saved(), "[COLORS]\nNAME=\"a b\\tc\"\nFORE=#ff0000\n\n");
}

TEST_F(SettingsFile, LinesAndTheirWarnings) {
    // These sit at the limits: a section name of 200 characters is accepted and 201 refused; a key
    // of 199 is accepted, but one more character before the "=", even a space, is refused.
    const std::string name200(200, 'n'), key199(199, 'k');
    struct Case {
        std::string text;
        std::string warning;  // after "file:line: "; empty: none
        std::string section, key, value;
    };
    // An unquoted value ends at its first space, so "a b" gives "a", and text after a closing
    // quote is dropped. A refused section header leaves the current section in force, which is why
    // the key after "[b@d]" still lands in "s". A key line with no "=" gets a different warning
    // depending on whether it has a line end.
    const Case cases[] = {
        {"[s]\nkey = a b\n", "", "s", "key", "a"},
        {"[s]\nkey = \"\\\"q\\\\\\x41\\z\"  rest\n", "", "s", "key", "\"q\\Az"},
        {"[s]\n# key = 1\n; key = 2\n\n", "", "s", "key", "(none)"},
        {"[s]\nkey\n", "2: illegal key name.", "s", "key", "(none)"},
        {"[s]\nkey", "2: expected FX_C('=') to follow key.", "s", "key", "(none)"},
        {"key = 1\n[s]\n", "1: settings entry should follow a section.", "s", "key", "(none)"},
        {"[s]\n[b@d]\nkey = 1\n", "2: illegal section name.", "s", "key", "1"},
        {"[s]\n[s2\nkey = 1\n", "2: illegal section name.", "s", "key", "1"},
        {"[]\n", "1: illegal section name.", "s", "key", "(none)"},
        {"[s]\n = 1\n", "2: illegal key name.", "s", "key", "(none)"},
        {"[" + name200 + "]\nkey = 1\n", "", name200, "key", "1"},
        {"[s]\n[" + name200 + "x]\nkey = 1\n", "2: section name to long.", "s", "key", "1"},
        {"[s]\n" + key199 + "= 1\n", "", "s", key199, "1"},
        {"[s]\n" + key199 + " = 1\n", "2: key name to long.", "s", key199, "(none)"},  // spaces count
        {"[s]\n" + key199 + "k = 1\n", "2: key name to long.", "s", key199 + "k", "(none)"},
        {"[s]\nkey = \"abc\\\n", "2: error parsing value.", "s", "key", "(none)"},
        {"[s]\nkey = \"abc\n", "2: error parsing value.", "s", "key", "(none)"},
        {"[s]\nkey = \"\\x4\"\"\n", "", "s", "key", "2"},  // '"' counts as a digit: 4 * 16 + 34 - 48
        {"[s]\nkey = \"\\x4", "2: error parsing value.", "s", "key", "(none)"},
        {"[s]\nkey = \"a\\x00b\"\n", "", "s", "key", "a"},
        // Not hex digits: the unit keeps its low byte, as written back.
        {"[s]\nkey = \"\\xxxy\"\n", "", "s", "key", "1y"},  // 33 * 16 + 33 = 0x231
        {"[s]\nkey = \"\\x!!\"\n", "", "s", "key", "\x01"},  // -15 * 16 - 15 = -0xFF
        {"[s]\nkey =\n", "", "s", "key", ""},
        {"[s]\na/b\\c:d.e-f_g h = 1\r\n", "", "s", "a/b\\c:d.e-f_g h", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        // Entries outlive a load, so without this a key from an earlier row could satisfy a row
        // that expects "(none)".
        settings.clear();
        const std::string warnings = Load(c.text);
        EXPECT_EQ(warnings, c.warning.empty() ? "" : path_ + ":" + c.warning + "\n");
        EXPECT_EQ(Entry(c.section, c.key), c.value);
    }
}

TEST_F(SettingsFile, TheMarkRuleBothWays) {
    // Among unmarked loads the last value wins, also within one file.
    Load("[s]\nkey = first\nkey = second\n", false);
    EXPECT_EQ(Entry("s", "key"), "second");
    // Writing an entry marks it, so the unmarked load that follows can't replace it; only a marked
    // load can.
    settings.writeStringEntry(W("s"), W("key"), u"mine");
    Load("[s]\nkey = system\n", false);
    EXPECT_EQ(Entry("s", "key"), "mine");
    Load("[s]\nkey = user\n", true);
    EXPECT_EQ(Entry("s", "key"), "user");
    // Only marked entries are written back.
    Load("[s]\nother = default\n", false);
    EXPECT_EQ(Saved(), "[S]\nKEY=user\n\n");
}

TEST_F(SettingsFile, WideUnitsKeepTheirLowByte) {
    // U+0141 is cut to its low byte 0x41 and written as an escape, so it comes back as "A":
    // characters above 0xFF don't survive a save.
    settings.writeStringEntry(W("s"), W("k"), u"\u0141");
    EXPECT_EQ(Saved(), "[S]\nK=\"\\x41\"\n\n");
    FXSettings other;
    EXPECT_TRUE(other.loadText(W(dir_.file("out")), true));
    EXPECT_EQ(U8(other.readStringEntry(W("s"), W("k"), nullptr)), "A");
}

TEST_F(SettingsFile, QuotingTable) {
    const struct {
        const char16_t* value;
        std::string written;
        bool quoted;
    } cases[] = {
        {u"plain", "plain", false},
        {u"two words", "two words", true},
        {u"\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r", true},
        {u"q\"b\\", "q\\\"b\\\\", true},
        {u"\x01\x7F\u00E9", "\\x01\\x7F\\xE9", true},
        {u"", "", false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so the check fails if quote() leaves the
        // flag untouched.
        bool quoted = !c.quoted;
        EXPECT_EQ(FXSettings::quote(c.value, &quoted), c.written);
        EXPECT_EQ(quoted, c.quoted);
        // Every value reads back as it was.
        settings.clear();
        settings.writeStringEntry(W("s"), W("k"), c.value);
        Saved();
        FXSettings back;
        back.loadText(W(dir_.file("out")), true);
        // The fallback "?" differs from each value in the table, so the empty string has to come
        // back as a real entry and not as a missing one.
        EXPECT_EQ(U8(back.readStringEntry(W("s"), W("k"), u"?")), U8(c.value));
    }
}

TEST_F(SettingsFile, WhatIsWrittenWhenNothingIsMarked) {
    const std::string out = dir_.file("out");
    // With no entries at all, saving succeeds but creates no file; with only unmarked entries, as
    // below, it creates an empty one.
    EXPECT_TRUE(settings.saveText(W(out)));
    std::ifstream none(out);
    EXPECT_FALSE(none.good());
    Load("[s]\nkey = 1\n", false);
    EXPECT_EQ(Saved(), "");
    EXPECT_TRUE(std::ifstream(out).good());
    EXPECT_FALSE(settings.loadText(W(dir_.file("missing")), true));
    EXPECT_FALSE(settings.saveText(W(dir_.file("missing/out"))));
    // The failed load and the failed save leave the entries in memory as they were.
    EXPECT_EQ(Entry("s", "key"), "1");
}

TEST_F(SettingsFile, LongLinesReadWholeAndNeverBecomeTwo) {
    // "evil=1" where a reader of buffer-sized lines began its second and
    // third lines.
    std::string line(5000, 'a');
    // The value starts at index 4. The first two "evil=1" texts start at 1999 and 3998, multiples
    // of 1999, and the third fills the last six characters of the line.
    line.replace(0, 4, "k = ");
    line.replace(1999, 6, "evil=1");
    line.replace(3998, 6, "evil=1");
    line.replace(4994, 6, "evil=1");
    EXPECT_EQ(Load("[s]\n" + line + "\nnext = 2\n"), "");
    EXPECT_EQ(Entry("s", "evil"), "(none)");
    EXPECT_EQ(Entry("s", "k"), line.substr(4));
    EXPECT_EQ(Entry("s", "next"), "2");
    // Two entries, k and next: nothing inside the long line was stored as a third.
    EXPECT_EQ(settings.findSection(W("s"))->no(), 2);

    // A line of exactly the buffer's size and its line end is whole.
    settings.clear();
    // 1998 characters and the newline make 1999, which leaves one place for the terminator in a
    // buffer of 2000. The value is 1998 - 4 = 1994 characters long.
    std::string full(1998, 'b');
    full.replace(0, 4, "k = ");
    EXPECT_EQ(Load("[s]\n" + full + "\nnext = 3\n"), "");
    EXPECT_EQ(Entry("s", "k").size(), 1994u);
    EXPECT_EQ(Entry("s", "next"), "3");
}

// A NUL byte ends a line's text however long the line: the line is one
// entry (its value cut there) or refused whole, and no rest of it, after
// any number of buffer-sized pieces, becomes an entry of its own.
TEST_F(SettingsFile, ANulByteEndsItsLineWhateverItsLength) {
    // The text one read can hold, with one place of the buffer kept for the terminator.
    const size_t piece = FXSettings::kLineCapacity - 1;
    // "k = " and filler up to `nul`, the NUL, filler, and "evil=1" where
    // the piece after `evil_at` begins.
    const auto line = [](const std::string& head, size_t nul, size_t evil_at) {
        // The NUL is appended as a single char because a string literal would end at it. It lands
        // at index nul, so for "k = " the value is nul - 4 characters: 10 gives six.
        std::string text = head + std::string(nul - head.size(), 'a') + '\0';
        text += std::string(evil_at - text.size(), 'b') + "evil=1" + std::string(40, 'c');
        return text;
    };
    // The quoted row loses its closing quote to the NUL, so the whole line is refused, not cut
    // short. In the last row 4 + 10 + 1 + (piece - 15) adds up to exactly one piece.
    const struct {
        std::string text;
        std::string value;    // of K
        std::string warning;  // after "file:2: "
    } cases[] = {
        {line("k = ", 10, piece), std::string(6, 'a'), ""},
        {line("k = ", piece - 1, piece), std::string(piece - 5, 'a'), ""},  // the piece's last byte
        {line("k = ", piece, 2 * piece), std::string(piece - 4, 'a'), ""},  // the next piece's first
        {line("k = ", 3000, 2 * piece), std::string(2996, 'a'), ""},
        {line("k = \"", 3000, 2 * piece), "(none)", "error parsing value."},
        // Exactly the buffer: the NUL ends it, the line end follows.
        {"k = " + std::string(10, 'a') + '\0' + std::string(piece - 15, 'b'), std::string(10, 'a'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        settings.clear();
        EXPECT_EQ(Load("[s]\n" + c.text + "\nnext = 2\n"), c.warning.empty() ? "" : Where(2) + c.warning + "\n");
        EXPECT_EQ(Entry("s", "k"), c.value);
        EXPECT_EQ(Entry("s", "evil"), "(none)");
        // Shows that reading picks up again at the true end of the line, neither earlier nor one
        // line too late.
        EXPECT_EQ(Entry("s", "next"), "2");
    }
}

// What the writer writes the reader reads, however long (quoted, escaped,
// as the last line without its line end); a line beyond the limit is left
// out by both, with a warning.
TEST_F(SettingsFile, WhatIsWrittenReadsBack) {
    for (const size_t length : {size_t{1996}, size_t{1997}, size_t{3000}, size_t{100000}}) {
        SCOPED_TRACE(length);
        std::u16string value(length, u'v');
        // Puts a tab at 0, a space at 777, a tab at 1554 and so on. Each tab takes two characters
        // when escaped and the spaces force quotes, so a value of 1996 becomes a line of 1996 + 2
        // + 2 + 2 = 2002 with its "K=".
        for (size_t i = 0; i < length; i += 777) value[i] = i % 2 ? u' ' : u'\t';
        settings.clear();
        settings.writeStringEntry(W("s"), W("k"), value.c_str());
        settings.writeStringEntry(W("s"), W("after"), u"2");
        testing::internal::CaptureStderr();
        std::string written = Saved();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // The file's last line without its end, and with CR LF.
        for (const bool crlf : {false, true}) {
            // Drops two newlines: the blank line that closes the section and the end of the last
            // entry.
            std::string text = written.substr(0, written.size() - 2);
            // After the insert the newline sits at at + 1, so a step of 2 goes past it; a smaller
            // step would find the same newline again and never finish.
            for (size_t at = 0; crlf && (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, 1, '\r');
            settings.clear();
            EXPECT_EQ(Load(text), "");
            EXPECT_EQ(U8(settings.readStringEntry(W("s"), W("k"), nullptr)), U8(value.c_str()));
            EXPECT_EQ(Entry("s", "after"), "2");
        }
    }

    settings.clear();
    // With "K=" in front the line is one character over the limit.
    const std::string over(FXSettings::kMaxLineLength - 1, 'x');
    settings.writeStringEntry(W("s"), W("k"), FXWString::fromUTF8(over).getTerminatedBuffer());
    settings.writeStringEntry(W("s"), W("after"), u"2");
    testing::internal::CaptureStderr();
    // Saving still reports success when an entry is left out; the warning is the only sign of it.
    const std::string written = Saved();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              dir_.file("out") + ": the entry K in section S is too long to be written.\n");
    EXPECT_EQ(written, "[S]\nAFTER=2\n\n");
    settings.clear();
    // "near=" takes five characters, so that line is exactly at the limit and must be read, while
    // the line before it is one over and is skipped whole.
    EXPECT_EQ(Load("[s]\nk=" + over + "\nnear=" + std::string(FXSettings::kMaxLineLength - 5, 'y') + "\nafter=3\n"),
              Where(2) + "line too long, ignored.\n");
    EXPECT_EQ(Entry("s", "k"), "(none)");
    EXPECT_EQ(Entry("s", "near").size(), FXSettings::kMaxLineLength - 5);
    EXPECT_EQ(Entry("s", "after"), "3");
}

TEST_F(SettingsFile, DriverCopiesTheUsersFile) {
    WriteFile(path_, "# mine\n[Window]\nwidth = 640\ntitle = \"My disks\"\nbad line\n");
    const std::string out = dir_.file("copy");
    std::string printed;
    // The bad line costs only its warning; the copy still ends with status 0. A source that can't
    // be opened, tested last, gives status 1.
    EXPECT_EQ(wipertest::run_captured(std::string(TKCORE_PATH) + " settings-copy " + wipertest::shell_quote(path_) +
                                          " " + wipertest::shell_quote(out),
                                      &printed),
              0);
    EXPECT_EQ(printed, Where(5) + "illegal key name.\n");
    const std::string copied = ReadFile(out);
    // Looks for each line separately, so the test doesn't depend on the order in which entries are
    // written.
    EXPECT_NE(copied.find("[WINDOW]\n"), std::string::npos);
    EXPECT_NE(copied.find("WIDTH=640\n"), std::string::npos);
    EXPECT_NE(copied.find("TITLE=\"My disks\"\n"), std::string::npos);
    EXPECT_EQ(wipertest::run_command(std::string(TKCORE_PATH) + " settings-copy " +
                                     wipertest::shell_quote(dir_.file("missing")) + " " + wipertest::shell_quote(out) +
                                     " 2>/dev/null"),
              1);
}

TEST(SettingsTyped, Reads) {
    FXSettings settings;
    // Integers take their base from the prefix, so "010" is 8, while the real reading is 10. Text
    // that is no whole number returns the caller's default: "1.5" gives -1 and 7, not 1, though
    // the trailing space in "12 " is accepted. "-3" read as unsigned wraps to 2^32 - 3.
    const struct {
        const char16_t* text;
        int32_t as_int;
        uint32_t as_unsigned;
        double as_real;
    } cases[] = {
        {u"0x10", 16, 16, 0.0},  // "%lf" reads the hexadecimal float 0x10
        {u"12 ", 12, 12, 12.0},
        {u"010", 8, 8, 10.0},
        {u"abc", -1, 7, 0.5},
        {u"-3", -3, 4294967293u, -3.0},  // as the C library reads it
        {u"1.5", -1, 7, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.text));
        settings.writeStringEntry(W("s"), W("k"), c.text);
        EXPECT_EQ(settings.readIntEntry(W("s"), W("k"), -1), c.as_int);
        EXPECT_EQ(settings.readUnsignedEntry(W("s"), W("k"), 7), c.as_unsigned);
        // Zero marks a row whose real reading isn't checked.
        if (c.as_real != 0.0) {
            EXPECT_DOUBLE_EQ(settings.readRealEntry(W("s"), W("k"), 0.5), c.as_real);
        }
    }
    EXPECT_EQ(settings.readIntEntry(W("s"), W("absent"), 5), 5);
    EXPECT_EQ(settings.readColorEntry(W("s"), W("absent"), 0xFF123456), 0xFF123456u);
    settings.writeStringEntry(W("s"), W("c"), u"no such colour");
    // An entry that exists but names no known colour gives 0; the default is only for a missing
    // entry.
    EXPECT_EQ(settings.readColorEntry(W("s"), W("c"), 0xFF123456), 0u);
}

TEST(SettingsTyped, WritesAndTheModifiedFlag) {
    FXSettings settings;
    EXPECT_FALSE(settings.isModified());
    settings.writeIntEntry(W("s"), W("i"), -42);
    settings.writeUnsignedEntry(W("s"), W("u"), 4000000000u);
    settings.writeRealEntry(W("s"), W("r"), 0.1);
    // Stored under its name "red", so the low byte is the red channel. The next colour has an
    // alpha of 0x80 and must keep it through the text form.
    settings.writeColorEntry(W("s"), W("c"), 0xFF0000FF);
    settings.writeColorEntry(W("s"), W("t"), 0x80FFFFFF);
    EXPECT_TRUE(settings.isModified());
    EXPECT_EQ(U8(settings.readStringEntry(W("s"), W("i"), nullptr)), "-42");
    EXPECT_EQ(U8(settings.readStringEntry(W("s"), W("u"), nullptr)), "4000000000");
    EXPECT_EQ(U8(settings.readStringEntry(W("s"), W("r"), nullptr)), "0.1");
    EXPECT_EQ(U8(settings.readStringEntry(W("s"), W("c"), nullptr)), "red");
    EXPECT_EQ(settings.readColorEntry(W("s"), W("t"), 0), 0x80FFFFFFu);
    EXPECT_DOUBLE_EQ(settings.readRealEntry(W("s"), W("r"), 0), 0.1);
    settings.setModified(false);
    // Deleting from a section that doesn't exist still succeeds, creates that section and sets the
    // modified flag, which was cleared just before so the change can be seen.
    EXPECT_TRUE(settings.deleteEntry(W("other"), W("x")));
    EXPECT_TRUE(settings.existingSection(W("OTHER")));
    EXPECT_TRUE(settings.isModified());
    EXPECT_TRUE(settings.existingEntry(W("s"), W("I")));
    settings.deleteSection(W("s"));
    EXPECT_FALSE(settings.existingEntry(W("s"), W("i")));
}

TEST(SettingsTypedDeathTest, EmptyNamesEndTheProgram) {
    FXSettings settings;
    // Both names are empty here and the section is reported, so it is checked before the key. Each
    // death statement runs in a child process, which lets the test go on afterwards.
    EXPECT_DEATH(settings.readIntEntry(FXWString(), FXWString(), 0), "FXSettings::readIntEntry: NULL section argument.");
    EXPECT_DEATH(settings.readIntEntry(W("s"), FXWString(), 0), "FXSettings::readIntEntry: NULL key argument.");
    EXPECT_DEATH(settings.writeStringEntry(W("s"), FXWString(), u"x"), "FXSettings::writeStringEntry: NULL key argument.");
}

// The hooks as a subclass sees them: every call in order.
class HookLog : public FXSettings {
public:
    std::vector<std::string> calls;
    std::vector<std::string> lines;
    bool open_fails = false;

protected:
    void openForReading(FXSettingsHandle& handle, const FXWString&) override {
        calls.push_back("open-read");
        handle = open_fails ? 0 : 1;
    }
    void openForWriting(FXSettingsHandle& handle, const FXWString&) override {
        calls.push_back("open-write");
        handle = open_fails ? 0 : 2;
    }
    bool readLine(char* buffer, int32_t capacity, FXSettingsHandle) override {
        if (next_ >= lines.size()) return false;
        // Cuts a line that doesn't fit and always terminates the buffer.
        std::snprintf(buffer, static_cast<size_t>(capacity), "%s", lines[next_++].c_str());
        return true;
    }
    bool closeFile(FXSettingsHandle handle, bool reading) override {
        calls.push_back(std::string("close ") + std::to_string(handle) + (reading ? " read" : " write"));
        return true;
    }
    void writeText(const char* text, FXSettingsHandle) override { calls.push_back(text); }
    void writeNewline(FXSettingsHandle) override { calls.push_back("\\n"); }

private:
    // Never reset, so one object hands out its lines only once.
    size_t next_ = 0;
};

TEST(SettingsHooks, CalledInOrder) {
    HookLog log;
    log.lines = {"[a]\n", "k = 1"};
    EXPECT_TRUE(log.loadText(W("x"), true));
    EXPECT_TRUE(log.saveText(W("y")));
    // The key with its "=" and the value arrive as separate writes, and the second newline in a
    // row closes the section. The last input line has no line end and is still read.
    const std::vector<std::string> expected = {"open-read", "close 1 read", "open-write", "[A]", "\\n",
                                               "K=",        "1",            "\\n",         "\\n", "close 2 write"};
    EXPECT_EQ(log.calls, expected);

    HookLog failing;
    failing.open_fails = true;
    EXPECT_FALSE(failing.loadText(W("x"), true));
    failing.writeStringEntry(W("s"), W("k"), u"v");
    EXPECT_FALSE(failing.saveText(W("y")));
    // A failed open for reading is not followed by a close, but a failed open for writing is, with
    // handle 0.
    const std::vector<std::string> failed = {"open-read", "open-write", "close 0 write"};
    EXPECT_EQ(failing.calls, failed);

    HookLog empty;
    EXPECT_TRUE(empty.saveText(W("y")));
    // With nothing to save no file is opened, yet the close hook still runs with handle 0, so an
    // override must accept it.
    EXPECT_EQ(empty.calls, std::vector<std::string>{"close 0 write"});
}

}  // namespace

}  // namespace settings_test
