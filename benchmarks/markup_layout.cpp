// Speed of the mark-up text view on a 1024x768x32 screen in memory: a
// 64 KiB mark-up text of paragraphs with bold runs and links, and a table,
// from setText through its first layout (target under 50 ms); then 50
// width changes, each re-wrapped and repainted (target under 16 ms each).
// Prints the times.
//
//   markup_layout [--size-kib=N]   (default 64)
#include <unicode/locid.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "appframe/text_view.h"
#include "graphics/platform.h"
#include "gui_loop.h"
#include "graphics/screen.h"
#include "graphics/test_console.h"
#include "toolkit/app.h"
#include "toolkit/layout_hints.h"
#include "toolkit/platform.h"
#include "toolkit/shell.h"

namespace {

using benchgui::settle;
// Generates a mark-up text, times how fast a text view takes it in and lays it out, and then times
// re-wrapping and repainting at ever smaller widths. It keeps its own time with a steady clock
// instead of a benchmark library. The first part reports the best of several rounds without
// painting; the second settles the event loop inside each measurement and reports the mean and the
// worst.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kRounds = 5;
constexpr int kWidthChanges = 50;

using Clock = std::chrono::steady_clock;

// Returns seconds; the printing code multiplies by 1e3 for milliseconds.
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Paragraphs of ordinary words with bold runs and links, a table after
// every tenth paragraph, to the size in UTF-16 units.
std::u16string make_markup(size_t units) {
    // The draws below use % 14, the number of words in this array, so the two must change
    // together.
    static const char16_t* words[] = {u"the", u"disk", u"sector", u"partition", u"wipe", u"verify", u"a",
                                      u"of", u"table", u"boot", u"record", u"cluster", u"volume", u"is"};
    // A fixed seed gives the same text on every run. The standard defines this generator's output,
    // and plain remainders avoid the library distributions, whose results may differ between
    // implementations.
    std::mt19937 random(64);
    std::u16string text;
    int paragraph = 0;
    // The size is checked only between paragraphs, so the text can run past the requested size by
    // up to a paragraph and a table.
    while (text.size() < units) {
        // The count is raised before the test, so tables stand directly ahead of paragraphs 10,
        // 20, 30 and so on.
        if (++paragraph % 10 == 0) {
            text += u"<table pad=2>";
            for (int row = 0; row < 6; ++row) {
                text += words[random() % 14];
                text += u"<column>";
                text += words[random() % 14];
                text += u" ";
                text += words[random() % 14];
                text += u"</column>\n";
            }
            text += u"</table>";
        }
        text += u"<w>";
        // Gives 40 to 119 words per paragraph.
        const int length = 40 + static_cast<int>(random() % 80);
        for (int word = 0; word < length; ++word) {
            // One draw decides both the opening and the closing tag, so tags always pair up and
            // bold and link never nest. On average one word in sixteen is bold and one in sixteen
            // is a link.
            const unsigned kind = random() % 16;
            if (kind == 0) text += u"<b>";
            if (kind == 1) text += u"<link url=help>";
            text += words[random() % 14];
            if (kind == 0) text += u"</b>";
            if (kind == 1) text += u"</link>";
            text += u' ';
        }
        text += u"</w>";
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    size_t size_kib = 64;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--size-kib=", 11) == 0) size_kib = static_cast<size_t>(std::atoi(argv[i] + 11));
    UErrorCode status = U_ZERO_ERROR;
    // Fixes ICU's default locale before any text is laid out, so results do not follow the user's
    // environment.
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    if (!benchgui::open_memory_screen("markup_layout", kWidth, kHeight)) return 1;
    // Counts UTF-16 units, not bytes: the default of 64 asks for 65,536 units, which take 128 KiB
    // in memory.
    const std::u16string markup = make_markup(size_kib * 1024);
    const FXWString content(markup.data(), static_cast<int32_t>(markup.size()));
    int status_code = 0;
    {
        FXApp app(FXWString(u"markup_layout"));
        int app_argc = 1;
        app.init(app_argc, argv);
        app.create();
        auto shell = std::make_unique<FXShell>(&app, 0, 0, 0, kWidth, kHeight);
        auto* view = new FXQTextView(shell.get(), nullptr, 0,
                                     LAYOUT_FIX_X | LAYOUT_FIX_Y | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, kWidth,
                                     kHeight);
        shell->create();
        shell->show();
        app.refresh();
        settle(app);

        double first = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            const Clock::time_point start = Clock::now();
            // Any result other than 1 counts as a refusal: the rounds stop and the program ends
            // with status 1, though the width changes still run.
            if (view->setText(content) != 1) {
                std::fputs("markup_layout: the text was refused\n", stderr);
                status_code = 1;
                break;
            }
            view->layout();
            // Keeps the fastest round, which is the least disturbed by other activity. Painting
            // waits for the settle after the loop and is not counted.
            first = std::min(first, since(start));
        }
        settle(app);
        std::printf("%zu units of mark-up, %zu segments, %d lines\n", markup.size(), view->getSegments().size(),
                    view->getLineCount());
        std::printf("setText to first layout: %.2f ms (target under 50)\n", first * 1e3);

        double worst = 0, total = 0;
        for (int change = 0; change < kWidthChanges; ++change) {
            // Widths run from 1016 down to 624 in steps of 8, so no step repeats a width and each
            // one calls for new wrapping.
            const int32_t width = kWidth - 8 * (change + 1);
            const Clock::time_point start = Clock::now();
            view->position(0, 0, width, kHeight);
            // The layout has to follow the new width and precede the repaint, which settle carries
            // out before the time is taken.
            view->layout();
            view->updateWhole();
            settle(app);
            const double took = since(start);
            worst = std::max(worst, took);
            total += took;
        }
        std::printf("width change with re-wrap and repaint: mean %.2f ms, worst %.2f ms (target under 16)\n",
                    total / kWidthChanges * 1e3, worst * 1e3);
        // The shell, with the view created inside it, goes while the application still exists.
        shell.reset();
        app.destroy();
    }
    // Removes the polling wait that open_memory_screen installed; no clock was replaced here, so
    // there is none to put back.
    fxseteventwait(nullptr);
    return status_code;
}
