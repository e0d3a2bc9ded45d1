#pragma once
// Settings: named sections of key = value texts, read from and written to
// a line-oriented text file, with typed access. Sections and keys compare
// without regard to case. Every entry carries a mark: entries read with
// mark 0 (system-wide defaults) never replace entries of mark 1 (the
// user's own, and those written during the run), and only marked entries
// are written back.
//
// All file access goes through the six hooks, so a subclass decides where
// lines come from and go to; the defaults use C streams.
#include <cstddef>
#include <cstdint>
#include <string>

#include "toolkit/dict.h"
#include "toolkit/string_dict.h"
#include "toolkit/types.h"

// What the hooks make of an open file; 0 means not open.
using FXSettingsHandle = uintptr_t;

class FXSettings : public FXDict {
public:
    // The buffer readLine fills: a longer line comes in several pieces.
    static constexpr int32_t kLineCapacity = 2000;
    // The longest line, without its line end, that loadText takes and
    // saveText writes; each leaves out a longer one with a warning.
    static constexpr size_t kMaxLineLength = size_t{1} << 20;

    FXSettings() = default;
    ~FXSettings() override;

    // False when the file cannot be opened; bad lines are skipped with a
    // warning each.
    bool loadText(const FXWString& file, bool mark);
    // Writes every marked entry; false when the file cannot be opened or
    // written. Settings without sections open no file.
    bool saveText(const FXWString& file);

    // The stored text, else the default.
    const char16_t* readStringEntry(const FXWString& section, const FXWString& key, const char16_t* def);
    // Base 0 ("0x" hexadecimal, leading "0" octal); the default unless the
    // whole text parses.
    int32_t readIntEntry(const FXWString& section, const FXWString& key, int32_t def);
    uint32_t readUnsignedEntry(const FXWString& section, const FXWString& key, uint32_t def);
    double readRealEntry(const FXWString& section, const FXWString& key, double def);
    // A text that names no colour gives 0; an absent entry the default.
    FXColor readColorEntry(const FXWString& section, const FXWString& key, FXColor def);

    // Each stores the entry with mark 1 (creating the section) and sets
    // the modified flag.
    bool writeStringEntry(const FXWString& section, const FXWString& key, const char16_t* text);
    bool writeIntEntry(const FXWString& section, const FXWString& key, int32_t value);
    bool writeUnsignedEntry(const FXWString& section, const FXWString& key, uint32_t value);
    bool writeRealEntry(const FXWString& section, const FXWString& key, double value);
    bool writeColorEntry(const FXWString& section, const FXWString& key, FXColor color);

    bool deleteEntry(const FXWString& section, const FXWString& key);
    bool deleteSection(const FXWString& section);
    bool clear();
    bool existingSection(const FXWString& section);
    bool existingEntry(const FXWString& section, const FXWString& key);

    // The section's dictionary, or none.
    FXStringDict* sectionAt(int32_t pos) const { return static_cast<FXStringDict*>(data(pos)); }
    FXStringDict* findSection(const FXWString& section) const { return static_cast<FXStringDict*>(find(section)); }

    // Nothing here clears it: the owner does after a successful write-back.
    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }

    // The value as the file holds it: escapes for control characters,
    // quotes and backslashes, "\xHH" for the low byte of anything outside
    // 32..126; `needs_quotes` says whether it must be written quoted.
    static std::string quote(const char16_t* value, bool* needs_quotes);

protected:
    // A section's data is its FXStringDict; the data handed in is ignored.
    void* createData(const void* data) override;
    void deleteData(void* data) override;

    // The file hooks. An open leaves 0 in the handle when it fails.
    virtual void openForReading(FXSettingsHandle& handle, const FXWString& file);
    virtual void openForWriting(FXSettingsHandle& handle, const FXWString& file);
    // One line of at most capacity - 1 bytes, NUL-terminated, with its line
    // end kept; a longer line comes in pieces, its rest with the next calls.
    // A NUL byte ends the line's text: the rest of that line is skipped, so
    // the piece before it is the line's last. False at the end.
    virtual bool readLine(char* buffer, int32_t capacity, FXSettingsHandle handle);
    // Whether the piece (length bytes) readLine just gave ends its line:
    // here, when it is shorter than the buffer or ends with a line feed.
    virtual bool readLineEnded(const char* piece, size_t length, FXSettingsHandle handle);
    // reading is true after reading. A zero handle is accepted. After
    // writing, false when the file was not written whole.
    virtual bool closeFile(FXSettingsHandle handle, bool reading);
    virtual void writeText(const char* text, FXSettingsHandle handle);
    virtual void writeNewline(FXSettingsHandle handle);

private:
    // The section, created with mark 0 when absent; `operation` names the
    // caller in the programming-error message for an empty name.
    FXStringDict* sectionFor(const FXWString& section, const char* operation);
    const char16_t* entryText(const FXWString& section, const FXWString& key, const char* operation);
    bool store(const FXWString& section, const FXWString& key, const char16_t* text, const char* operation);

    bool modified_ = false;
};
