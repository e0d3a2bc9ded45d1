// A settings file read as the toolkit reads it (through its line hooks,
// here from memory), then written back and read once more. Its warnings go
// to standard error, as do the fuzzer's and the sanitizers' reports: run.sh
// has libFuzzer close it for the target alone.
#include <cstddef>
#include <cstdint>
#include <string>

#include "toolkit/settings.h"

namespace {

class MemorySettings : public FXSettings {
public:
    std::string input;
    std::string output;

protected:
    void openForReading(FXSettingsHandle& handle, const FXWString&) override {
        at_ = 0;
        handle = 1;
    }
    void openForWriting(FXSettingsHandle& handle, const FXWString&) override {
        output.clear();
        handle = 1;
    }
    // fgets over the input: up to capacity - 1 bytes, the line end kept.
    bool readLine(char* buffer, int32_t capacity, FXSettingsHandle) override {
        if (at_ >= input.size()) return false;
        size_t n = 0;
        while (at_ < input.size() && n + 1 < static_cast<size_t>(capacity)) {
            const char c = input[at_++];
            buffer[n++] = c;
            if (c == '\n') break;
        }
        buffer[n] = '\0';
        return true;
    }
    bool closeFile(FXSettingsHandle, bool) override { return true; }
    void writeText(const char* text, FXSettingsHandle) override { output += text; }
    void writeNewline(FXSettingsHandle) override { output += '\n'; }

private:
    size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemorySettings settings;
    settings.input.assign(reinterpret_cast<const char*>(data), size);
    settings.loadText(FXWString(u"fuzz"), true);
    settings.readIntEntry(FXWString(u"SETTINGS"), FXWString(u"typingspeed"), 0);
    settings.readColorEntry(FXWString(u"SETTINGS"), FXWString(u"basecolor"), 0);
    settings.readRealEntry(FXWString(u"SETTINGS"), FXWString(u"real"), 0);
    settings.saveText(FXWString(u"fuzz"));
    MemorySettings again;
    again.input = settings.output;
    again.loadText(FXWString(u"fuzz"), true);
    return 0;
}
