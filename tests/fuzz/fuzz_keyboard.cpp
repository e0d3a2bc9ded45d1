// "keyboard.kbd" loaded through the file object model, then every key of
// every layout pressed and released, with and without the modifiers, as the
// console keyboard translates scancodes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/event.h"
#include "graphics/keyboard.h"
#include "runtime/memory_file.h"

namespace {

// Lights are a variable: no console is touched.
class fuzz_keyboard : public GrSmartKeyboard {
public:
    std::uint8_t GetLeds() override { return 0; }
    void SetLeds(std::uint8_t) override {}
    void Press(std::uint8_t scancode) {
        GrEvent event{};
        Translate(&event, scancode);
        GrEvent release{};
        Translate(&release, static_cast<std::uint8_t>(scancode | 0x80));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_keyboard keyboard;
    memory_file file(std::vector<std::uint8_t>(data, data + size));
    if (!keyboard.LoadLayouts(&file)) return 0;
    const int layouts = GrKeyboardLayoutCount(&keyboard);
    for (int layout = 0; layout < layouts && layout < 8; ++layout) {
        for (std::uint8_t modifier : {0x00, 0x2A, 0x1D, 0x38}) {  // none, shift, ctrl, alt
            GrEvent event{};
            if (modifier) keyboard.Translate(&event, modifier);
            for (std::uint8_t scancode = 1; scancode < 0x80; ++scancode) keyboard.Press(scancode);
            if (modifier) keyboard.Translate(&event, static_cast<std::uint8_t>(modifier | 0x80));
        }
        for (std::uint32_t character : {0x41u, 0xE9u, 0x20ACu}) (void)keyboard.KeysymForChar(character);
        keyboard.NextLayout();
    }
    return 0;
}
