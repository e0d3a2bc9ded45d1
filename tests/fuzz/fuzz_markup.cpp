// A mark-up text as the text view takes it (algorithm descriptions come
// from files): parsed, sized unwrapped, wrapped at three widths, painted on
// a screen in memory, hit-tested and asked for its styles. The input is
// UTF-8 text, or UTF-16 units in little-endian order after the byte-order
// mark FF FE, so that any unit (a lone surrogate, a control character) can
// reach the parser.
#include <unicode/locid.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "appframe/text_view.h"
#include "graphics/event.h"
#include "graphics/memory_framebuffer.h"
#include "graphics/platform.h"
#include "graphics/test_console.h"
#include "toolkit/app.h"
#include "toolkit/layout_hints.h"
#include "toolkit/platform.h"
#include "toolkit/shell.h"

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

// Never blocks: nothing will come from outside.
bool poll_only(GrEvent* event, const GrTimeout* timeout) {
    if (timeout && timeout->seconds == 0 && timeout->milliseconds == 0) return GrWaitEvent(event, timeout);
    return false;
}

// One application, shell and view for the whole run; the fuzzer ends the
// process without tearing them down.
struct Scene {
    FXApp* app = nullptr;
    FXShell* shell = nullptr;
    FXQTextView* view = nullptr;

    Scene() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        GrSetPlatform(GrMemoryFramebuffer::Preset(kWidth, kHeight, 32), std::make_unique<GrTestConsole>());
        fxseteventwait(&poll_only);
        app = new FXApp(FXWString(u"fuzz_markup"));
        static char name[] = "fuzz_markup";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        app->init(argc, argv);
        app->create();
        shell = new FXShell(app, 0, 0, 0, kWidth, kHeight);
        view = new FXQTextView(shell, nullptr, 0, LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT,
                               0, 0, kWidth, kHeight);
        shell->create();
        shell->show();
        settle();
    }

    void settle() {
        for (int step = 0; step < 1000; ++step) {
            GrEvent raw;
            const bool fetched = app->fetchEvent(&raw, false);
            if (fetched) app->routeEvent(&raw);
            if (!fetched && !app->peekEvent() && !app->hasChores()) break;
        }
    }
};

Scene& scene() {
    static Scene* made = new Scene;
    return *made;
}

FXWString decode(const std::uint8_t* data, std::size_t size) {
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        std::u16string units;
        for (std::size_t i = 2; i + 1 < size; i += 2)
            units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        return FXWString(units.data(), static_cast<int32_t>(units.size()));
    }
    return FXWString::fromUTF8(std::string(reinterpret_cast<const char*>(data), size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Scene& s = scene();
    FXQTextView* view = s.view;
    view->setText(decode(data, size));
    const int32_t length = view->getText().length();
    // Sized as a dialog sizes it: the longest unwrapped line first.
    if (view->getDefaultWidth() < 0) __builtin_trap();
    for (const FXQTextSegment& segment : view->getSegments())
        if (segment.x > INT32_MAX - segment.width) __builtin_trap();
    (void)view->hitSegment(kWidth - 1, 6);
    (void)view->getDefaultHeight(kWidth);
    for (int32_t width : {kWidth, 97, 1}) {
        view->position(0, 0, width, kHeight);
        view->layout();
        view->updateWhole();
        s.settle();
        for (int32_t x : {0, 5, width / 2, width - 1})
            for (int32_t y : {0, 6, 30, kHeight - 1}) {
                (void)view->hitSegment(x, y);
                const int32_t link = view->hitLink(x, y);
                if (link >= static_cast<int32_t>(view->getLinks().size())) __builtin_trap();
            }
    }
    for (int32_t at : {0, length / 2, length - 1, length}) (void)view->styleAt(at);
    // Every segment and line lies inside the stored text.
    for (const FXQTextSegment& segment : view->getSegments())
        if (segment.start < 0 || segment.start > segment.end || segment.end > length) __builtin_trap();
    const auto segments = static_cast<int32_t>(view->getSegments().size());
    for (const FXQTextLine& line : view->getLines())
        if (line.first < 0 || line.last >= segments) __builtin_trap();
    return 0;
}
