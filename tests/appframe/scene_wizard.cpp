// The wizard scene of appgallery.
#include "scene_wizard.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "appframe/gradient_frame.h"
#include "appframe/wizard_dialog.h"
#include "appframe/wizard_item.h"
#include "toolkit/app.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/icon.h"
#include "toolkit/message_types.h"
#include "widgets/label.h"
#include "widgets/root_desktop.h"

namespace wizardscene {
namespace {

// Runs through all the sets without stopping, so the last one with the name wins: steps=next
// followed by steps=back yields "back". The fallback stands only when the name never occurs; a set
// with an empty value replaces it.
std::string wizard_set(const gallerydriver::Options& options, const char* name, const char* fallback) {
    std::string value = fallback;
    for (const auto& set : options.sets)
        if (set.first == name) value = set.second;
    return value;
}

// Empty parts are dropped, so an empty text gives an empty vector and "1,,2" gives two parts. A
// field therefore cannot be left blank: "0::2" splits into 0 and 2, and Build reads the 2 as
// flags, not as the kind.
std::vector<std::string> wizard_split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// Answers the dialog's hooks from values that Build fills in and prints the page hooks as they
// come. The same class serves for the main wizard and for the embedded ones, whose output the
// prefix tells apart.
class SceneWizard : public FXQWizardDialog {
public:
    SceneWizard(FXWindow* owner, FXApp* app, uint32_t options)
        : FXQWizardDialog(owner, FXWString(u"Wizard"), nullptr, nullptr, nullptr, FXWString(), FXWString(), 0,
                          options, 0, 0, 560, 420) {
        (void)app;
    }
    SceneWizard(FXApp* app, uint32_t options)
        : FXQWizardDialog(app, FXWString(u"Wizard"), nullptr, nullptr, nullptr, FXWString(), FXWString(), 0,
                          options, 0, 0, 560, 420) {}
    int32_t validatePage(int32_t target) override {
        // Looked up with find, since the map's [] would insert a zero for an unlisted page and so
        // turn its default answer of 1 into a refusal.
        const auto answer = validate.find(target);
        return answer == validate.end() ? 1 : answer->second;
    }
    // The count drops after the test: starting from 2, the calls see 2, 1 and 0, so two are
    // refused and the third is allowed. It goes on below zero, where the answer stays 1.
    int32_t canGoBack(int32_t) override { return refuseBack-- > 0 ? 0 : 1; }
    int32_t canClose() override { return refuseClose-- > 0 ? 0 : 1; }
    void afterShowPage(int32_t id) override { std::printf("show %s%d\n", prefix, id); }
    void beforeLeavePage(int32_t id) override { std::printf("leave %s%d\n", prefix, id); }
    void onFinish() override { std::printf("finish\n"); }

    std::map<int32_t, int32_t> validate;
    int refuseBack = 0;
    int refuseClose = 0;
    const char* prefix = "";
};

// Where a window stands on the screen.
void wizard_print_place(const char* name, FXWindow* window) {
    int32_t x = 0, y = 0;
    // Each position is relative to the parent, so the offsets are summed up the whole chain: a
    // window at 5 in a parent at 100 under a root at 0 prints 105.
    for (FXWindow* w = window; w; w = w->getParent()) {
        x += w->getX();
        y += w->getY();
    }
    std::printf("%s %d %d %d %d\n", name, x, y, window->getWidth(), window->getHeight());
}

// One step per loop pass, from a chore that comes back after each.
class Stepper : public FXObject {
public:
    long onDefault(FXObject*, FXSelector, void*) override {
        // This way out queues no new chore, so the steps go on only while the wizard is the modal
        // window at each call.
        if (!wizard || app->getModalWindow() != wizard) return 1;
        if (!reported) {
            reported = true;
            // Printed once, on the first pass that finds the wizard modal. A button may be null
            // and is then left out of the list, without a comma of its own.
            std::string widths;
            for (FXQWizardButton* b :
                 {wizard->getHelpButton(), wizard->getBackButton(), wizard->getNextButton(), wizard->getCancelButton()})
                if (b) widths += (widths.empty() ? "" : ",") + std::to_string(b->getWidth());
            std::printf("buttons %s\n", widths.c_str());
            wizard_print_place("header", wizard->getHeaderFrame());
            wizard_print_place("side", wizard->getSideImageLabel());
        }
        // Without steps the wizard stays for the replay, which takes the
        // picture with it on the screen and then cancels it.
        if (!stepping) return 1;
        // With `stay` the wizard is left up after the last step: the loop
        // waits, and the replay takes the picture and cancels it.
        if (next_step >= steps.size() && stay) return 1;
        // Queued again on every pass, so the loop never waits while the
        // wizard runs: a wait without events is where the replay ends it.
        app->addChore(this, 0);
        // Reached one pass after the last step, which may itself have ended the wizard, hence the
        // test that it is still shown. The chore has just been queued again, so the flag keeps a
        // further pass from stopping it twice.
        if (next_step >= steps.size()) {
            if (wizard->shown() && !stopped) stopModal();
            return 1;
        }
        // The index moves on before the message goes out, so a chore that runs while the step is
        // still being handled takes the following step and not the same one again.
        const std::string& step = steps[next_step++];
        // Stays 0 for "close", which goes out as SEL_CLOSE instead of a button command, and for an
        // unknown word, which uses up its pass without sending a message.
        uint32_t id = 0;
        if (step == "next") id = FXQWizardDialog::ID_NEXT_BUTTON;
        else if (step == "back") id = FXQWizardDialog::ID_BACK_BUTTON;
        else if (step == "cancel") id = FXQWizardDialog::ID_CANCEL_BUTTON;
        else if (step == "help") id = FXQWizardDialog::ID_HELP_BUTTON;
        if (step == "close")
            wizard->dispatchMessage(nullptr, fxsel(SEL_CLOSE, 0), nullptr);
        else if (id)
            wizard->dispatchMessage(nullptr, fxsel(SEL_COMMAND, id), nullptr);
        return 1;
    }
    void stopModal() {
        stopped = true;
        app->stopModal(wizard, 9);
    }
    // Both pointers are borrowed. Build sets them before it adds the chore, and onDefault does
    // nothing while the wizard is null.
    FXApp* app = nullptr;
    SceneWizard* wizard = nullptr;
    bool stopped = false;
    bool stepping = false;
    bool stay = false;
    std::vector<std::string> steps;
    size_t next_step = 0;
    bool reported = false;
};

// Kept outside Build because the application's chore list refers to it by address.
Stepper g_stepper;
SceneWizard* g_wizard = nullptr;
FXIcon* g_image = nullptr;
// The embedded wizards, kept so that TearDown can delete them.
std::vector<SceneWizard*> g_subs;

// The texts are made from the id alone, so page 1 of an embedded wizard has the same title as page
// 1 of the main one.
FXQWizardDialog::pageInfo scene_page(int32_t id, uint32_t flags, int32_t kind) {
    FXQWizardDialog::pageInfo record;
    record.id = id;
    record.kind = kind;
    record.flags = flags;
    record.title = FXWString::fromUTF8("Page " + std::to_string(id));
    record.description = FXWString::fromUTF8("The description of page " + std::to_string(id) + ".");
    record.rootItem = new FXQWizardVerticalItem(nullptr, nullptr, FXWString());
    return record;
}

}  // namespace

// Does not return until the wizard has ended, since execute runs it modally. Pages, answers and
// steps must all be in place before that call.
bool Build(FXApp& app, const gallerydriver::Options& options) {
    FXRootMDIClient::of(&app);
    const uint32_t buttons = FXQWizardDialog::WIZARD_BACK | FXQWizardDialog::WIZARD_NEXT |
                             FXQWizardDialog::WIZARD_CANCEL | FXQWizardDialog::WIZARD_HELP;
    const bool owned = wizard_set(options, "owner", "1") != "0";
    g_wizard = owned ? new SceneWizard(app.getRootWindow(), &app, buttons) : new SceneWizard(&app, buttons);
    // One picture stands for the side and header images.
    if (const FXBuiltinPicture* picture = fxbuiltinpicture("box_information.png")) {
        g_image = app.createPNGIcon(picture->data, picture->size, 0, 0);
        g_wizard->setSideImage(g_image);
        g_wizard->setHeaderImage(g_image);
    }
    // An entry "3:0x10:2" gives id 3, flags 16 and kind 2. Flags are read with base 0, so hex and
    // octal work; id and kind are decimal. Missing flags or kind count as 0.
    for (const std::string& page : wizard_split(wizard_set(options, "pages", "0:0,1:0,2:0"), ',')) {
        const std::vector<std::string> parts = wizard_split(page, ':');
        const int32_t id = std::atoi(parts[0].c_str());
        const uint32_t flags = parts.size() > 1 ? static_cast<uint32_t>(std::strtoul(parts[1].c_str(), nullptr, 0)) : 0;
        const int32_t kind = parts.size() > 2 ? std::atoi(parts[2].c_str()) : 0;
        // The embedded wizard gets its two pages before it is added to the main one. Its own
        // answers and refusal counts stay at their defaults, as the options reach only the main
        // wizard.
        if (kind == 2) {
            auto* sub = new SceneWizard(g_wizard, &app, FXQWizardDialog::WIZARD_EMBEDDED);
            sub->prefix = "sub ";
            sub->addPage(scene_page(0, 0, 0));
            sub->addPage(scene_page(1, 0, 0));
            g_subs.push_back(sub);
            FXQWizardDialog::pageInfo record;
            record.id = id;
            record.kind = 2;
            record.flags = flags;
            record.subWizard = sub;
            g_wizard->addPage(record);
        } else {
            // Kind 1 is stored as 0, so both give the same page; other kinds pass through as they
            // are.
            g_wizard->addPage(scene_page(id, flags, kind == 1 ? 0 : kind));
        }
    }
    for (const std::string& pair : wizard_split(wizard_set(options, "validate", ""), ',')) {
        const std::vector<std::string> parts = wizard_split(pair, ':');
        // Entries without exactly two parts are skipped: "1:0,2" sets an answer for page 1 only.
        if (parts.size() == 2) g_wizard->validate[std::atoi(parts[0].c_str())] = std::atoi(parts[1].c_str());
    }
    g_wizard->refuseBack = std::atoi(wizard_set(options, "goback", "0").c_str());
    g_wizard->refuseClose = std::atoi(wizard_set(options, "close", "0").c_str());
    g_stepper.app = &app;
    g_stepper.wizard = g_wizard;
    g_stepper.steps = wizard_split(wizard_set(options, "steps", ""), ',');
    // Only the presence of the set counts. An empty steps value still turns stepping on, and the
    // wizard is then stopped on the first pass, with result 9.
    for (const auto& set : options.sets)
        if (set.first == "steps") g_stepper.stepping = true;
    g_stepper.stay = wizard_set(options, "stay", "0") == "1";
    // Queued before execute, because the chore has to run inside the modal loop.
    app.addChore(&g_stepper, 0);
    const int32_t result = g_wizard->execute(PLACEMENT_OWNER);
    std::printf("result %d\n", result);
    // Output to a pipe or file may sit in the buffer, so the lines printed so far are pushed out
    // here.
    std::fflush(stdout);
    return true;
}

void Report() {}

void TearDown() {
    // The embedded wizards were made with g_wizard as their owner, so they go while it still
    // exists.
    for (SceneWizard* sub : g_subs) delete sub;
    g_subs.clear();
    delete g_wizard;
    g_wizard = nullptr;
    g_image = nullptr;  // the application deletes the images it made
}

}  // namespace wizardscene
