// The driver's pictures read back pixel by pixel, with the places of the
// windows from its dump: only the dialog is drawn over the desktop, a
// disabled OK shows no dark text, the progress bar fills with the steps and
// the help text is wrapped inside its box.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gallery_run.h"
#include "seeded_bytes.h"
#include "temp_dir.h"
#include "dedrv_run.h"

namespace dedrv_pictures_test {

using widgettest::Placed;
using widgettest::PngPixels;

constexpr int32_t kShadow = 8;  // the frame's shadow falls outside its rectangle

struct Shot {
    PngPixels png;
    std::vector<Placed> windows;
    std::string out;

    // The n-th shown window of that class, in the dump's order.
    const Placed* find(const std::string& name, int n = 0) const {
        for (const Placed& w : windows)
            if (w.name == name && n-- == 0)
                return &w;
        return nullptr;
    }
};

bool dark(uint32_t rgb) { return (rgb >> 16 & 0xFF) < 0x60 && (rgb >> 8 & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60; }

int dark_pixels(const PngPixels& png, int32_t x, int32_t y, int32_t w, int32_t h) {
    int n = 0;
    for (int32_t j = y; j < y + h; ++j)
        for (int32_t i = x; i < x + w; ++i)
            n += dark(png.at(i, j));
    return n;
}

class DedrvPictures : public ::testing::Test {
protected:
    void SetUp() override {
        disk = dir.file("disk.img");
        wipertest::write_bytes(disk, wipertest::seeded_bytes(16384 * 512, 3));
    }
    Shot take(const std::string& name, const std::string& args) {
        Shot s;
        const std::string png = dir.file(name + ".png");
        s.out = dedrvtest::run_dedrv(dir.path(), disk, "--dump --out " + png + " " + args).out;
        s.png = widgettest::ReadPngPixels(png);
        s.windows = widgettest::PlacedWindows(s.out);
        EXPECT_EQ(s.png.width, 1024) << name << s.out;
        EXPECT_EQ(s.png.height, 768) << name;
        return s;
    }
    std::string events(const std::string& name, const std::vector<std::string>& keys) {
        const std::string text = dedrvtest::keys(keys);
        wipertest::write_bytes(dir.file(name), std::vector<std::uint8_t>(text.begin(), text.end()));
        return name;
    }
    // Every pixel that differs from the bare desktop lies in the dialog's
    // frame or its shadow, and the frame is drawn nearly whole.
    void expect_only_the_frame(const Shot& s, const Shot& desktop, const char* name) {
        const Placed* frame = s.find("FXTopMDIChild");
        ASSERT_NE(frame, nullptr) << name << s.out;
        ASSERT_EQ(s.png.pixels.size(), desktop.png.pixels.size()) << name;
        int outside = 0, inside_changed = 0;
        for (int32_t y = 0; y < s.png.height; ++y)
            for (int32_t x = 0; x < s.png.width; ++x) {
                const bool in_frame = x >= frame->x && x < frame->x + frame->w && y >= frame->y && y < frame->y + frame->h;
                const bool near_frame = x >= frame->x - kShadow && x < frame->x + frame->w + kShadow &&
                                        y >= frame->y - kShadow && y < frame->y + frame->h + kShadow;
                const bool changed = s.png.at(x, y) != desktop.png.at(x, y);
                outside += changed && !near_frame;
                inside_changed += changed && in_frame;
            }
        EXPECT_EQ(outside, 0) << name;
        EXPECT_GT(inside_changed, frame->w * frame->h * 9 / 10) << name;
    }

    wipertest::TempDir dir;
    std::string disk;
};

TEST_F(DedrvPictures, OnlyTheDialogIsDrawnAndItsPartsShow) {
    const Shot desktop = take("desktop", "dialog help 9");
    const std::vector<std::string> question = {"Tab", "Tab", "Tab", "End", "BackSpace", "BackSpace", "0"};
    const Shot ask = take("goto-ask", "--events " + events("q.ev", question) + " dialog goto 1 --sector 2048");
    const Shot fine = take("goto-fine", "dialog goto 1 --sector 2048");
    const Shot early = take("progress3", "--edit --cancel-after 3 fill 1 0:0 9999:511 255");
    const Shot half = take("progress50", "--edit --cancel-after 50 fill 1 0:0 9999:511 255");
    const Shot save = take("save", "--edit dialog save 1 --changed 5,9");
    const Shot help = take("help", "dialog help 0");
    for (const auto& [s, name] : {std::pair<const Shot*, const char*>{&ask, "goto ?"}, {&fine, "goto"},
                                  {&early, "progress"}, {&half, "progress 50"}, {&save, "save"}, {&help, "help"}})
        expect_only_the_frame(*s, desktop, name);

    // OK: dark text while the fields hold a sector, none with "?"; Cancel
    // has it in both.
    for (const auto& [s, ok_dark] : {std::pair<const Shot*, bool>{&fine, true}, {&ask, false}}) {
        const Placed* ok = s->find("FXButton", 0);
        const Placed* cancel = s->find("FXButton", 1);
        ASSERT_TRUE(ok && cancel) << s->out;
        EXPECT_EQ(dark_pixels(s->png, ok->x, ok->y, ok->w, ok->h) > 10, ok_dark) << s->out;
        EXPECT_GT(dark_pixels(s->png, cancel->x, cancel->y, cancel->w, cancel->h), 10);
    }

    // The bar: between step 3 and step 50 of 100 it fills from its left
    // end to about its middle.
    const Placed* bar = half.find("FXProgressBar");
    ASSERT_NE(bar, nullptr) << half.out;
    int32_t first = -1, last = -1;
    const int32_t row = bar->y + bar->h / 2;
    for (int32_t x = bar->x; x < bar->x + bar->w; ++x)
        if (half.png.at(x, row) != early.png.at(x, row)) {
            first = first < 0 ? x : first;
            last = x;
        }
    EXPECT_GE(first, bar->x);
    EXPECT_LT(first - bar->x, bar->w / 10);
    EXPECT_NEAR(last - bar->x, bar->w / 2, bar->w / 10);

    // Both changed sectors have their line.
    for (int line = 1; line <= 2; ++line) {
        const Placed* label = save.find("FXLabel", line);
        ASSERT_NE(label, nullptr) << save.out;
        EXPECT_GT(dark_pixels(save.png, label->x, label->y, label->w, label->h), 20) << line;
    }

    // The help text fills its box's width and no line runs past it.
    const Placed* text = help.find("FXText");
    ASSERT_NE(text, nullptr) << help.out;
    EXPECT_GT(dark_pixels(help.png, text->x, text->y, text->w, text->h), 2000);
    int32_t rightmost = 0;
    for (int32_t y = text->y + 2; y < text->y + text->h - 2; ++y)
        for (int32_t x = text->x + 2; x < text->x + text->w - 2; ++x)
            if (dark(help.png.at(x, y)) && x > rightmost)
                rightmost = x;
    EXPECT_GT(rightmost - text->x, text->w * 3 / 4);
    EXPECT_EQ(dark_pixels(help.png, text->x + text->w - 6, text->y + 2, 4, text->h - 4), 0);
}

TEST_F(DedrvPictures, TheEditingDialogsAndTheStraightToDiskQuestionOverTheHexView) {
    // Commands go in as lines of their own: the events file is written by hand.
    auto script = [this](const std::string& name, const std::string& before, const std::vector<std::string>& keys) {
        std::string text = before;
        for (const std::string& k : keys)
            text += "key-press " + k + "\nkey-release " + k + "\n";
        wipertest::write_bytes(dir.file(name), std::vector<std::uint8_t>(text.begin(), text.end()));
        return name;
    };
    const std::string marked = "command 63\nkey-press Right\nkey-release Right\nkey-press Right\nkey-release Right\n"
                               "command 63\n";
    const Shot fill_256 = take("fill-256", "--edit --events " +
                                               script("f1.ev", marked + "command 66\nwait shown de_fill_dlg 5\n",
                                                      {"2", "5", "6"}) +
                                               " open 1 --offset 16");
    const Shot fill_255 = take("fill-255", "--edit --events " +
                                               script("f2.ev", marked + "command 66\nwait shown de_fill_dlg 5\n",
                                                      {"2", "5", "5"}) +
                                               " open 1 --offset 16");
    const Shot save_form = take("to-file", "--events " +
                                               script("f3.ev", marked + "command 67\nwait shown fx_file_dlg 5\n",
                                                      {"o", "u", "t"}) +
                                               " open 1 --offset 16");
    const Shot open_form = take("from-file", "--edit --events " +
                                                 script("f4.ev", "command 68\nwait shown fx_file_dlg 5\n", {}) +
                                                 " open 1 --offset 16");
    // OK shows dark text only where the field holds what it needs: a byte
    // up to 255, a name. Cancel always has it.
    struct OkCase {
        const Shot* s;
        const char* dialog;
        bool ok_dark;
    };
    for (const OkCase& c : {OkCase{&fill_256, "de_fill_dlg", false}, OkCase{&fill_255, "de_fill_dlg", true},
                             OkCase{&save_form, "fx_file_dlg", true}, OkCase{&open_form, "fx_file_dlg", false}}) {
        const Placed dialog = widgettest::FirstShown(c.s->out, c.dialog);
        ASSERT_GT(dialog.w, 0) << c.dialog << c.s->out;
        const Placed ok = widgettest::FirstShown(c.s->out, "FXButton", c.dialog, 66);
        const Placed cancel = widgettest::FirstShown(c.s->out, "FXButton", c.dialog, 65);
        ASSERT_TRUE(ok.w > 0 && cancel.w > 0) << c.s->out;
        EXPECT_EQ(dark_pixels(c.s->png, ok.x, ok.y, ok.w, ok.h) > 10, c.ok_dark) << c.dialog << c.s->out;
        EXPECT_GT(dark_pixels(c.s->png, cancel.x, cancel.y, cancel.w, cancel.h), 10) << c.dialog;
        // The dialog lies on the editor window, whose hex lines show around it.
        const Placed editor = widgettest::FirstShown(c.s->out, "fx_de_hex");
        ASSERT_GT(editor.w, 0) << c.s->out;
        EXPECT_GT(dark_pixels(c.s->png, editor.x, editor.y, editor.w, editor.h), 1000) << c.dialog;
    }
    // The two forms of the file dialog differ: the open form's count starts at 0.
    EXPECT_NE(widgettest::FirstShown(save_form.out, "fx_file_dlg").text,
              widgettest::FirstShown(open_form.out, "fx_file_dlg").text);

    // A block over a sector end pasted onto itself a byte earlier: the
    // question over the hex view, with its text and both answers.
    std::string over = "command 63\n";
    for (int i = 0; i < 40; ++i)
        over += "key-press Right\nkey-release Right\n";
    over += "command 63\ncommand 64\n";
    for (int i = 0; i < 41; ++i)
        over += "key-press Left\nkey-release Left\n";
    over += "command 65\nwait shown FXQMessageBox 5\n";
    const Shot question = take("question", "--edit --events " + script("q1.ev", over, {}) + " open 1 --offset 480");
    const Placed box = widgettest::FirstShown(question.out, "FXQMessageBox");
    ASSERT_GT(box.w, 0) << question.out;
    EXPECT_GT(dark_pixels(question.png, box.x, box.y, box.w, box.h), 300);
    int answers = 0;
    for (const Placed& w : question.windows)
        if (w.name == "FXButton" && w.target == "FXQMessageBox") {
            ++answers;
            EXPECT_GT(dark_pixels(question.png, w.x, w.y, w.w, w.h), 10) << w.text;
        }
    EXPECT_EQ(answers, 2) << question.out;
    const Placed hex = widgettest::FirstShown(question.out, "fx_de_hex");
    ASSERT_GT(hex.w, 0);
    EXPECT_GT(dark_pixels(question.png, hex.x, hex.y, hex.w, hex.h), 1000);
}

}  // namespace dedrv_pictures_test
