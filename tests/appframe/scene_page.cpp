// The page scene of appgallery: a wizard choose page on a host frame, with
// a target that records what the page tells it.
#include "scene_page.h"

#include "scene_hosted_page.h"

#include <cstdio>
#include <string>
#include <vector>

#include "appframe/text_view.h"
#include "appframe/wizard_item.h"
#include "appframe/wizard_page.h"
#include "appframe/wizard_subitem.h"
#include "toolkit/accel_table.h"
#include "toolkit/app.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "toolkit/shapes.h"
#include "toolkit/shell.h"
#include "widgets/combo_box.h"
#include "widgets/frame.h"
#include "widgets/label.h"
#include "widgets/packer.h"

namespace pagescene {
namespace {

constexpr int32_t kScenePageId = 1;
constexpr uint32_t kButtonOptions = ICON_BEFORE_TEXT | JUSTIFY_LEFT;

// Records every notice; refuses the command notices when told to.
class SceneTarget : public FXObject {
public:
    // A refused command is still recorded; refusing changes the answer to 0, not the list. Notices
    // of other types are answered with 1 whatever the setting.
    long onDefault(FXObject*, FXSelector selector, void*) override {
        notices.push_back(fxseltype(selector));
        return refuse_commands && fxseltype(selector) == SEL_COMMAND ? 0 : 1;
    }
    std::vector<uint32_t> notices;
    bool refuse_commands = false;
};

// The application fills the list when the page resets the leaf.
class SceneCombo : public FXQWizardComboBox {
public:
    explicit SceneCombo(int32_t* variable) : FXQWizardComboBox(variable, 12, 3, 0) {}
    void reset() override {
        FXComboBox* combo = getComboBox();
        // Reset can run more than once for the same widget, and the check for an empty list keeps
        // the three entries from being added again. A page built anew brings a new, empty combo
        // box, which is filled afresh. The entries go in before the base class resets, so that it
        // works on a filled list.
        if (combo && combo->getNumItems() == 0) {
            combo->appendItem(u"Quick");
            combo->appendItem(u"Careful");
            combo->appendItem(u"Thorough");
        }
        FXQWizardComboBox::reset();
    }
};

// State of the one page scene. The chain owns the containers and their leaves; radios, column and
// description are plain pointers into it and are never deleted on their own. The leaves hold the
// addresses of the variables at the end, so this object must stay where it is for as long as the
// chain lives.
struct Scene {
    FXShell* shell = nullptr;
    scenehost::HostedPage hosted;
    FXQWizardBaseItem* chain = nullptr;
    FXQWizardChooseItem* radios = nullptr;
    FXQWizardVerticalItem* column = nullptr;
    FXQWizardDescription* description = nullptr;
    SceneTarget target;
    FXAccelTable* accelerators = nullptr;
    uint32_t flags = 0;
    std::vector<std::string> built;
    int32_t choice = 1;
    int32_t check = 1;
    int32_t slider = 3;
    int32_t spinner = 5;
    int32_t combo = 1;
    FXWString text{u"Disk one"};
};

Scene g_page;

// The last setting of the name decides, and only the exact text "1" turns it on: "vertical=1"
// followed by "vertical=0" gives false, as does "yes".
bool set_to_one(const gallerydriver::Options& options, const char* name) {
    bool on = false;
    for (const auto& set : options.sets)
        if (set.first == name) on = set.second == "1";
    return on;
}

std::string page_utf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

void make_chain() {
    Scene& s = g_page;
    // The choice starts at 1, the value of the "One" radio below. The radio container is also the
    // head of the chain, from which make_page and Report walk on with getNext.
    s.radios = new FXQWizardChooseItem(nullptr, &s.choice, FXWString(u"<b>Choose</b> a value"));
    s.chain = s.radios;
    s.radios->appendItem(new FXQWizardRadio(0, u"&Zero", u"Nothing at all.", kButtonOptions, nullptr));
    s.radios->appendItem(new FXQWizardRadio(1, u"&One", u"Exactly <b>one</b>.", kButtonOptions, nullptr));
    s.radios->appendItem(new FXQWizardRadio(WIZARD_AUTO_VALUE, u"&Auto", u"Whatever fits.", kButtonOptions, nullptr));
    s.column = new FXQWizardVerticalItem(s.radios, nullptr, FXWString(u"Details"));
    // The description gets the same container and the same variable as the radios, so it belongs
    // to that set although it sits in the other container.
    s.description = new FXQWizardDescription(s.radios, &s.choice, FRAME_GROOVE | LAYOUT_FILL_X);
    s.column->appendItem(s.description);
    s.column->appendItem(new FXQWizardCheck(WIZARD_AUTO_VALUE, u"Check it", u"", kButtonOptions, &s.check));
    s.column->appendItem(new FXQWizardSlider(WIZARD_AUTO_VALUE, u"", u"", 0x400, &s.slider, 1, 5, 1));
    s.column->appendItem(new FXQWizardSpinner(WIZARD_AUTO_VALUE, u"Count", u"", 0x1000, &s.spinner, 0, 10, 4));
    s.column->appendItem(new SceneCombo(&s.combo));
    s.column->appendItem(new FXQWizardTextField(&s.text, 16, u"Name", 0x1000));
    s.column->appendItem(new FXQWizardStatic(u"A static label", nullptr, 0, WIZARD_KEEP_COLOR, WIZARD_KEEP_COLOR));
    s.column->appendItem(new FXQWizardTextView(u"Some <b>mark-up</b> text.", 0x400));
}

// The id the page gave the leaf (a description's group box carries none).
int32_t item_id(const FXQWizardBaseItem* container, const FXQWizardBaseSubitem* item) {
    // The leaf's value goes above the low eight bits and the container's index into them: value 2
    // in container 1 gives 2 * 256 + 1 = 513 above the first id. Automatic leaves have their
    // number only once the page is built, so this must not be called before that.
    return FXQWizardChoosePage::kItemIdFirst + (item->getValue() << 8 | container->getIndex());
}

// A host frame and a page on it, as the wizard dialog makes them.
void make_page(bool created) {
    // Runs once, or twice with rebuild, over the same chain. The callback is called between the
    // building of the page and its showing, when the leaves have their widgets and numbers; a leaf
    // without a widget is passed over. The built list is not cleared between runs, so a rebuild
    // adds its lines after the first ones.
    Scene& s = g_page;
    scenehost::OpenPage(s.hosted, s.shell, s.chain, &s.target, kScenePageId, s.flags, created, [&s] {
        for (FXQWizardBaseItem* container = s.chain; container; container = container->getNext())
            for (const auto& item : container->getItems())
                if (FXWindow* widget = item->getWidget())
                    s.built.push_back("widget " + std::to_string(item_id(container, item.get())) + " " +
                                      widget->getClassName());
    });
}

}  // namespace

bool Build(FXApp& app, int32_t screen_width, int32_t screen_height, const gallerydriver::Options& options) {
    Scene& s = g_page;
    s.flags = set_to_one(options, "vertical") ? FXQWizardChoosePage::kVerticalBody : 0;
    s.target.refuse_commands = set_to_one(options, "refuse");
    s.shell = new FXShell(&app, 0, 0, 0, screen_width, screen_height);
    // As a dialog's: the caption labels' hot keys go into it.
    s.accelerators = new FXAccelTable;
    // The table has to be on the shell before make_page, because the labels enter their hot keys
    // while the page is being built.
    s.shell->setAccelTable(s.accelerators);
    make_chain();
    // The shell is not created yet, so the host must not be either; the create call on the shell
    // below takes in its children.
    make_page(false);
    s.shell->create();
    s.shell->show();
    s.shell->recalc();
    if (set_to_one(options, "rebuild")) {
        // Leaving deletes the page and its host but not the chain, so the same leaves and
        // variables serve the second page. The shell already exists by now, and the new host
        // therefore has to be created by OpenPage itself.
        scenehost::LeavePage(s.hosted);
        make_page(true);
    }
    s.shell->setFocus();
    // Drops what building, showing and leaving the page sent, so that the report starts with the
    // notices that come after Build.
    s.target.notices.clear();
    return true;
}

void Report() {
    Scene& s = g_page;
    for (const std::string& line : s.built) std::printf("%s\n", line.c_str());
    for (FXQWizardBaseItem* container = s.chain; container; container = container->getNext())
        for (const auto& item : container->getItems()) {
            FXWindow* widget = item->getWidget();
            if (!widget) continue;
            // The widget's own origin, turned in place into screen coordinates, so places can be
            // compared across containers.
            FXPoint at{0, 0};
            widget->localToRoot(at);
            std::printf("place %d %d %d %d %d\n", item_id(container, item.get()), at.x, at.y, widget->getWidth(),
                        widget->getHeight());
        }
    // Updates are recorded like the rest and dropped only here, when printing.
    for (uint32_t type : s.target.notices)
        if (type != SEL_UPDATE) std::printf("notice %u\n", type);
    std::printf("var choice %d\n", s.choice);
    std::printf("var check %d\n", s.check);
    std::printf("var slider %d\n", s.slider);
    std::printf("var spinner %d\n", s.spinner);
    std::printf("var combo %d\n", s.combo);
    std::printf("var text %s\n", page_utf8(s.text).c_str());
    if (FXQTextView* view = s.description->getView())
        std::printf("description %s\n", page_utf8(view->getText()).c_str());
}

void TearDown() {
    Scene& s = g_page;
    // The order matters: the page is left while its shell, target and chain still exist, since
    // leaving sends it messages. The shell goes before the accelerator table it refers to, and the
    // chain last, when no page uses it. LeavePage clears its pointers, so a page already left is
    // not left twice.
    if (s.hosted.page) scenehost::LeavePage(s.hosted);
    delete s.shell;
    s.shell = nullptr;
    delete s.accelerators;
    s.accelerators = nullptr;
    FXQWizardBaseItem::deleteChain(s.chain);
    s.chain = nullptr;
}

}  // namespace pagescene
