// A settings file read as the toolkit reads it (its own line reader over a
// stream, here one in memory), then written back and read once more. Its
// warnings go to standard error, as do the fuzzer's and the sanitizers'
// reports: run.sh has libFuzzer close it for the target alone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "toolkit/settings.h"

namespace {

class MemorySettings : public FXSettings {
public:
    std::string input;
    std::string output;

protected:
    // The toolkit's own reader and close work on the stream.
    void openForReading(FXSettingsHandle& handle, const FXWString&) override {
        handle = 0;
        if (input.empty()) return;  // a stream over nothing is refused
        handle = reinterpret_cast<FXSettingsHandle>(::fmemopen(input.data(), input.size(), "r"));
    }
    void openForWriting(FXSettingsHandle& handle, const FXWString&) override {
        output.clear();
        handle = kWriting;
    }
    bool closeFile(FXSettingsHandle handle, bool reading) override {
        return handle == kWriting || FXSettings::closeFile(handle, reading);
    }
    void writeText(const char* text, FXSettingsHandle) override { output += text; }
    void writeNewline(FXSettingsHandle) override { output += '\n'; }

private:
    static constexpr FXSettingsHandle kWriting = 1;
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
