// Speed of the wizard dialog on a 1024x768x32 screen in memory: a wizard of
// 15 item pages of the kinds the wiper shows (radio sets with their
// descriptions, a combo box with text fields, spinners, a long mark-up
// text, and a mix of them). Every Next and Back leaves a page, builds the
// next one, lays it out and paints it (target under 50 ms each); a shown
// page is then repainted whole (target under 16 ms each). Prints the times.
//
//   wizard_pages [--rounds=N] [--out=FILE.png]
//     N walks forward and back (default 3); the screen as a picture at the end
#include <unicode/locid.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "appframe/wizard_dialog.h"
#include "appframe/wizard_item.h"
#include "appframe/wizard_subitem.h"
#include "graphics/platform.h"
#include "graphics/screen.h"
#include "graphics/test_console.h"
#include "gui_loop.h"
#include "toolkit/app.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"
#include "toolkit/window.h"
#include "widgets/combo_box.h"
#include "widgets/frame.h"
#include "widgets/label.h"
#include "widgets/root_desktop.h"

namespace {

using benchgui::settle;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kPages = 15;
constexpr int kRepaints = 20;
constexpr uint32_t kChoiceOptions = ICON_BEFORE_TEXT | JUSTIFY_LEFT;

using Clock = std::chrono::steady_clock;

// Seconds on the steady clock, which a change of the system time cannot move; Times::print turns
// them into milliseconds.
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The application fills the list when the page resets the leaf.
class MethodCombo : public FXQWizardComboBox {
public:
    explicit MethodCombo(int32_t* variable) : FXQWizardComboBox(variable, 30, 8, 0) {}
    void reset() override {
        FXComboBox* combo = getComboBox();
        // A second reset of the same combo box finds the list filled and appends nothing, so the
        // five names stay single. Without a combo box the filling is skipped, but the base class
        // still resets.
        if (combo && combo->getNumItems() == 0)
            for (const char16_t* name : {u"One pass of zeros", u"One pass of random data", u"Three passes",
                                         u"Seven passes", u"Thirty-five passes"})
                combo->appendItem(name);
        FXQWizardComboBox::reset();
    }
};

// What the pages' leaves show and change; lives longer than the wizard.
struct Values {
    // One row per page, so no two pages share a variable. The leaves are given pointers into these
    // arrays, so the struct must not be moved or destroyed while the wizard exists.
    int32_t choice[kPages] = {};
    int32_t method[kPages] = {};
    int32_t count[kPages][4] = {};
    FXWString text[kPages][3];
};

FXWString wide(const std::string& text) { return FXWString::fromUTF8(text); }

// Builds a choose item with one radio per choice. `previous` is handed to the item as its
// predecessor; null starts a chain. Radio values count from 0 and the labels from 1: with choices
// = 4 the last radio has the value 3 and is labelled with a 4.
FXQWizardBaseItem* radio_set(FXQWizardBaseItem* previous, int32_t* variable, int choices) {
    auto* set = new FXQWizardChooseItem(previous, variable, FXWString(u"<b>Choose</b> what to wipe"));
    for (int i = 0; i < choices; ++i)
        set->appendItem(new FXQWizardRadio(i, wide("Choice &" + std::to_string(i + 1)),
                                           wide("What choice <b>" + std::to_string(i + 1) +
                                                "</b> does, told in a sentence or two for the user."),
                                           kChoiceOptions, nullptr));
    return set;
}

std::string long_markup() {
    std::string text;
    for (int paragraph = 0; paragraph < 12; ++paragraph)
        text += "<w>Every sector of the chosen disk is written with the pattern of each pass, and a "
                "<b>verify</b> pass reads them back. Errors are listed with their sector numbers.</w>\n";
    return text;
}

// The item chain of a page, by its kind (page number modulo 5).
FXQWizardBaseItem* make_chain(int page, Values& values) {
    // Pages 0, 5 and 10 are of the first kind, 1, 6 and 11 of the second, and so on, which gives
    // each kind three of the fifteen pages. Each case returns the first item of its chain, which
    // becomes the page's rootItem.
    switch (page % 5) {
        case 0: {
            FXQWizardBaseItem* set = radio_set(nullptr, &values.choice[page], 4);
            // The details item names the set as its previous item, so the set is the head of the
            // chain and is what gets returned. The description is given the same set and variable
            // as the radios.
            auto* details = new FXQWizardVerticalItem(set, nullptr, FXWString(u"Details"));
            details->appendItem(new FXQWizardDescription(set, &values.choice[page], FRAME_GROOVE | LAYOUT_FILL_X));
            return set;
        }
        case 1: {
            auto* column = new FXQWizardVerticalItem(nullptr, nullptr, FXWString(u"Method"));
            column->appendItem(new MethodCombo(&values.method[page]));
            for (int i = 0; i < 3; ++i)
                column->appendItem(new FXQWizardTextField(&values.text[page][i], 24,
                                                          wide("Field " + std::to_string(i + 1)), 0x1000));
            return column;
        }
        case 2: {
            auto* column = new FXQWizardVerticalItem(nullptr, nullptr, FXWString(u"Counts"));
            for (int i = 0; i < 4; ++i)
                column->appendItem(new FXQWizardSpinner(WIZARD_AUTO_VALUE, wide("Count " + std::to_string(i + 1)),
                                                        FXWString(), 0x1000, &values.count[page][i], 0, 99, 4));
            return column;
        }
        case 3: {
            auto* column = new FXQWizardVerticalItem(nullptr, nullptr, FXWString());
            column->appendItem(new FXQWizardTextView(wide(long_markup()), LAYOUT_FILL_X));
            return column;
        }
        default: {
            FXQWizardBaseItem* set = radio_set(nullptr, &values.choice[page], 3);
            auto* column = new FXQWizardVerticalItem(set, nullptr, FXWString(u"Options"));
            column->appendItem(new FXQWizardDescription(set, &values.choice[page], FRAME_GROOVE | LAYOUT_FILL_X));
            column->appendItem(new FXQWizardSpinner(WIZARD_AUTO_VALUE, FXWString(u"Passes"), FXWString(), 0x1000,
                                                    &values.count[page][0], 1, 35, 4));
            column->appendItem(new FXQWizardTextField(&values.text[page][0], 24, FXWString(u"Label"), 0x1000));
            return set;
        }
    }
}

// Takes durations in seconds and keeps only their sum, maximum and count, enough for the mean and
// the worst. The target is printed beside them and not compared, so a slow run does not fail the
// program.
struct Times {
    double total = 0;
    double worst = 0;
    int count = 0;
    void add(double took) {
        total += took;
        worst = std::max(worst, took);
        ++count;
    }
    // With no samples, as after a first page that did not show, the mean is printed as 0 instead
    // of dividing by zero.
    void print(const char* what, double target) const {
        std::printf("%s: mean %.2f ms, worst %.2f ms over %d (target under %.0f)\n", what,
                    count ? total / count * 1e3 : 0.0, worst * 1e3, count, target);
    }
};

// Every window of the tree asks for its whole area again.
void update_tree(FXWindow* window) {
    window->updateWhole();
    for (FXWindow* child = window->getFirst(); child; child = child->getNext()) update_tree(child);
}

// One step and everything it causes: the update walk (layout) and the
// exposures (paint).
double timed(FXApp& app, FXObject* wizard, uint32_t id) {
    // The clock stops only after refresh and settle, so the layout and painting that the button
    // causes count in the time, not just the message handling.
    const Clock::time_point start = Clock::now();
    wizard->dispatchMessage(nullptr, fxsel(SEL_COMMAND, id), nullptr);
    app.refresh();
    settle(app);
    return since(start);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        // At least one round is run: --rounds=0 and text that atoi reads as 0 both become 1. An
        // argument that matches neither option is ignored.
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
        if (std::strncmp(argv[i], "--out=", 6) == 0) out = argv[i] + 6;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    if (!benchgui::open_memory_screen("wizard_pages", kWidth, kHeight)) return 1;
    int status_code = 0;
    {
        FXApp app(FXWString(u"wizard_pages"));
        // The toolkit is shown only the program name, so --rounds and --out do not reach its own
        // argument handling.
        int app_argc = 1;
        app.init(app_argc, argv);
        FXRootMDIClient::of(&app);
        app.create();
        // Declared before the wizard, so that on leaving the block it is destroyed after it.
        Values values;
        const uint32_t buttons =
            FXQWizardDialog::WIZARD_BACK | FXQWizardDialog::WIZARD_NEXT | FXQWizardDialog::WIZARD_CANCEL;
        auto wizard = std::make_unique<FXQWizardDialog>(app.getRootWindow(), FXWString(u"Wizard"), nullptr, nullptr,
                                                        nullptr, FXWString(), FXWString(), 0, buttons, 0, 0, kWidth,
                                                        kHeight);
        for (int page = 0; page < kPages; ++page) {
            FXQWizardDialog::pageInfo record;
            // The id equals the page index, which the checks on getCurrentId() below rely on.
            record.id = page;
            record.title = wide("Page " + std::to_string(page + 1) + " of " + std::to_string(kPages));
            record.description = wide("What this page asks for, in one sentence.");
            record.rootItem = make_chain(page, values);
            wizard->addPage(record);
        }
        wizard->create();
        wizard->show();
        app.refresh();
        settle(app);
        // A failure only sets status_code: the measuring loops are then skipped, while the
        // clean-up at the end still runs.
        if (wizard->getCurrentId() != 0) {
            std::fputs("wizard_pages: the first page did not show\n", stderr);
            status_code = 1;
        }

        Times next, back;
        for (int round = 0; round < rounds && status_code == 0; ++round) {
            // Fourteen steps lead from page 0 to page 14, so the default three rounds give 42
            // samples in each direction.
            for (int step = 1; step < kPages; ++step) next.add(timed(app, wizard.get(), FXQWizardDialog::ID_NEXT_BUTTON));
            // Confirms that the walk arrived; a Next that was refused would otherwise be timed as
            // a very fast page.
            if (wizard->getCurrentId() != kPages - 1) {
                std::fputs("wizard_pages: Next did not reach the last page\n", stderr);
                status_code = 1;
                break;
            }
            for (int step = 1; step < kPages; ++step) back.add(timed(app, wizard.get(), FXQWizardDialog::ID_BACK_BUTTON));
            if (wizard->getCurrentId() != 0) {
                std::fputs("wizard_pages: Back did not return to the first page\n", stderr);
                status_code = 1;
                break;
            }
        }
        next.print("Next (leave, build, lay out, paint)", 50);
        back.print("Back (leave, build, lay out, paint)", 50);

        // A repaint of each kind of page as it stands.
        Times repaint;
        // The Back walk ended on page 0, and five pages in a row cover each kind once. The Next
        // between them goes through timed() only to move on, and its time is dropped. Twenty
        // repaints per page make 100 samples.
        for (int page = 0; page < 5 && status_code == 0; ++page) {
            if (page > 0) timed(app, wizard.get(), FXQWizardDialog::ID_NEXT_BUTTON);
            for (int i = 0; i < kRepaints; ++i) {
                const Clock::time_point start = Clock::now();
                update_tree(wizard.get());
                settle(app);
                repaint.add(since(start));
            }
        }
        repaint.print("repaint of a shown page", 16);
        // Written while the wizard still exists; after a full run it shows the page with index 4,
        // where the repaint loop stopped.
        if (out && !GrWriteScreenPng(out)) {
            std::fprintf(stderr, "wizard_pages: %s cannot be written\n", out);
            status_code = 1;
        }
        // The wizard is deleted explicitly so that it goes before app.destroy(), not at the end of
        // the block after it.
        wizard.reset();
        app.destroy();
    }
    fxseteventwait(nullptr);
    return status_code;
}
