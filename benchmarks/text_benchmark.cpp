// Speed of the multi-line text widget on a 1024x768x32 screen in memory:
// a word-wrapped text of 1 MiB characters from setText through its first
// layout, against a plain walk of an ICU line-break iterator that sums the
// same character widths over the same text (the peer, in the same run);
// then one character inserted in the middle and one page scrolled, each
// with its repaint. Prints the times and the ratio.
//
//   text_benchmark [--size-kib=N]   (default 1024)
#include <unicode/brkiter.h>
#include <unicode/locid.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "graphics/platform.h"
#include "gui_loop.h"
#include "graphics/screen.h"
#include "graphics/test_console.h"
#include "toolkit/app.h"
#include "toolkit/font.h"
#include "toolkit/platform.h"
#include "toolkit/shell.h"
#include "widgets/text.h"

namespace {

using benchgui::settle;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kRounds = 5;

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Paragraphs of words of ordinary lengths, one line feed each.
FXWString make_text(int32_t units) {
    static const char16_t* words[] = {u"the", u"disk", u"sector", u"partition", u"wipe", u"verify", u"a",
                                      u"of", u"table", u"boot", u"record", u"cluster", u"volume", u"is"};
    std::mt19937 random(1024);
    FXWString text;
    int32_t paragraph = 0;
    while (text.length() < units) {
        text.append(words[random() % (sizeof words / sizeof words[0])]);
        if (++paragraph > 40 + static_cast<int32_t>(random() % 80)) {
            text.append(u'\n');
            paragraph = 0;
        } else {
            text.append(u' ');
        }
    }
    text.truncate(units);
    return text;
}

// The peer: a separate line-break iterator over the same units, every
// segment's character widths summed.
int64_t plain_walk(const FXWString& text, const FXFont* font) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createLineInstance(icu::Locale("en_US"), status));
    if (U_FAILURE(status)) return -1;
    int32_t widths[256];
    for (int32_t c = 0; c < 256; ++c) {
        const char16_t unit = static_cast<char16_t>(c);
        widths[c] = font->getTextWidth(&unit, 1);
    }
    breaks->setText(text);
    const char16_t* units = text.getBuffer();
    int64_t sum = 0;
    int32_t previous = breaks->first();
    for (int32_t b = breaks->next(); b != icu::BreakIterator::DONE; previous = b, b = breaks->next())
        for (int32_t i = previous; i < b; ++i) sum += units[i] < 256 ? widths[units[i]] : font->getTextWidth(units + i, 1);
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    int32_t size_kib = 1024;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--size-kib=", 11) == 0) size_kib = std::atoi(argv[i] + 11);
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    if (!benchgui::open_memory_screen("text_benchmark", kWidth, kHeight)) return 1;
    const FXWString content = make_text(size_kib * 1024);
    {
        FXApp app(FXWString(u"text_benchmark"));
        int app_argc = 1;
        app.init(app_argc, argv);
        app.create();
        auto shell = std::make_unique<FXShell>(&app, 0, 0, 0, kWidth, kHeight);
        auto* text = new FXText(shell.get(), nullptr, 0, TEXT_WORDWRAP | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0,
                                kWidth, kHeight);
        shell->create();
        shell->show();
        app.refresh();
        settle(app);

        double widget = 1e9, peer = 1e9;
        int64_t checksum = 0;
        for (int round = 0; round < kRounds; ++round) {
            Clock::time_point start = Clock::now();
            text->setText(content);
            text->layout();
            widget = std::min(widget, since(start));
            start = Clock::now();
            checksum += plain_walk(content, app.getNormalFont());
            peer = std::min(peer, since(start));
        }
        settle(app);
        std::printf("rows %d (checksum %lld)\n", text->getNumRows(), static_cast<long long>(checksum));
        std::printf("setText to first layout: %.1f ms, plain line-break walk: %.1f ms, ratio %.2f (target under 3)\n",
                    widget * 1e3, peer * 1e3, widget / peer);

        // The middle on top, then one character typed there and repainted.
        const int32_t middle = text->getLength() / 2;
        text->setTopRowPos(middle);
        settle(app);
        double insert = 1e9, page = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            Clock::time_point start = Clock::now();
            text->insertText(text->getTopPos() + 10, FXWString(u"x"));
            settle(app);
            insert = std::min(insert, since(start));
            start = Clock::now();
            text->setPosition(text->getXPosition(), text->getYPosition() - text->getVisibleHeight());
            settle(app);
            page = std::min(page, since(start));
        }
        std::printf("insert one character with its repaint: %.2f ms (target under 16)\n", insert * 1e3);
        std::printf("scroll one page with its repaint: %.2f ms (target under 16)\n", page * 1e3);
        shell.reset();
        app.destroy();
    }
    fxseteventwait(nullptr);
    return 0;
}
