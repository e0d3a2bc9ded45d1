// The editor scenes: "text", an editable text with the focus in a top
// window on the desktop, which binds keys to its dialog commands as an application's menu would (Ctrl+G
// go to a line, Ctrl+F search, Ctrl+R replace, F3 and Shift+F3 search for
// the selection forward and back), with buttons and check buttons beside
// it that follow the text's update answers. The input, search and replace
// scenes open the text's dialog once the scene is shown.
#include <string>
#include <utility>

#include "gallery_log.h"
#include "gallery_scenes.h"
#include "toolkit/accel_table.h"
#include "toolkit/app.h"
#include "toolkit/composite.h"
#include "toolkit/keys.h"
#include "toolkit/message_types.h"
#include "widgets/button.h"
#include "widgets/check_button.h"
#include "widgets/horizontal_frame.h"
#include "widgets/mdi_child.h"
#include "widgets/root_desktop.h"
#include "widgets/text.h"
#include "widgets/top_window.h"
#include "widgets/vertical_frame.h"

namespace gallery {
namespace {

constexpr uint32_t kKeyF3 = 0xFFC0;
constexpr int32_t kEditorWidth = 560;
constexpr int32_t kEditorHeight = 260;

FXTopWindow* g_editor_window = nullptr;
FXText* g_editor_text = nullptr;

// The text's messages: a change as "POS DELETED INSERTED", a selection as
// "POS LENGTH", anything else as a position.
std::string EditorData(uint32_t type, void* data) {
    if (type == SEL_REPLACED || type == SEL_INSERTED || type == SEL_DELETED) {
        const auto* change = static_cast<const FXTextChange*>(data);
        if (!change) return "none";
        return std::to_string(change->pos) + " " + std::to_string(change->ndel) + " " + std::to_string(change->nins);
    }
    if (type == SEL_SELECTED || type == SEL_DESELECTED) {
        const auto* selection = static_cast<const FXTextSelection*>(data);
        if (!selection) return "none";
        return std::to_string(selection->pos) + " " + std::to_string(selection->n);
    }
    return IndexData(type, data);
}

void SendToText(uint32_t id) {
    if (g_editor_text) g_editor_text->dispatchMessage(nullptr, fxsel(SEL_COMMAND, id), nullptr);
}

}  // namespace

// A top window on the desktop, so that the dialogs it opens stand above it.
void BuildEditor(FXApp* app) {
    FXRootMDIClient::of(app);
    auto* window = new FXTopWindow(app, FXWString(u"Editor"), nullptr, nullptr, DECOR_TITLE | DECOR_BORDER, 0, 0,
                                   kEditorWidth, kEditorHeight, 8, 8, 8, 8, 8, 8);
    auto* scene = new FXHorizontalFrame(window, LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0, 8, 8);
    auto* text = new FXText(scene, nullptr, 0, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    text->setText(FXWString(u"the quick brown fox\njumps over the lazy dog\nthe end\n"));
    text->setInitialWindow(true);
    Watch(text, "text", &EditorData);
    const std::pair<FXHotKey, uint32_t> keys[] = {
        {FX_KEY_CONTROL << 16 | u'g', FXText::ID_GOTO_LINE},
        {FX_KEY_CONTROL << 16 | u'f', FXText::ID_SEARCH},
        {FX_KEY_CONTROL << 16 | u'r', FXText::ID_REPLACE},
        {kKeyF3, FXText::ID_SEARCH_FORW_SEL},
        {FX_KEY_SHIFT << 16 | kKeyF3, FXText::ID_SEARCH_BACK_SEL},
    };
    for (const auto& [key, id] : keys) window->getAccelTable()->addAccel(key, text, fxsel(SEL_COMMAND, id));

    auto* controls = new FXVerticalFrame(scene, LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    new FXButton(controls, FXWString(u"Cu&t"), nullptr, text, FXText::ID_CUT_SEL, FRAME_RAISED | LAYOUT_FILL_X);
    new FXButton(controls, FXWString(u"&Copy"), nullptr, text, FXText::ID_COPY_SEL, FRAME_RAISED | LAYOUT_FILL_X);
    new FXButton(controls, FXWString(u"&Paste"), nullptr, text, FXText::ID_PASTE_SEL, FRAME_RAISED | LAYOUT_FILL_X);
    new FXCheckButton(controls, FXWString(u"&Editable"), text, FXText::ID_TOGGLE_EDITABLE);
    new FXCheckButton(controls, FXWString(u"&Overstrike"), text, FXText::ID_TOGGLE_OVERSTRIKE);
    new FXCheckButton(controls, FXWString(u"Insert ta&bs"), text, FXText::ID_TOGGLE_HARD_TABS);
    new FXCheckButton(controls, FXWString(u"Auto-&indent"), text, FXText::ID_TOGGLE_AUTOINDENT);
    window->create();
    window->showPlaced(PLACEMENT_SCREEN);
    window->setFocus();
    g_editor_window = window;
    g_editor_text = text;
}

void ShowInput(FXComposite*) { SendToText(FXText::ID_GOTO_LINE); }

void ShowSearch(FXComposite*) { SendToText(FXText::ID_SEARCH); }

void ShowReplace(FXComposite*) { SendToText(FXText::ID_REPLACE); }

void TearDownEditor() {
    delete g_editor_window;
    g_editor_window = nullptr;
    g_editor_text = nullptr;
}

}  // namespace gallery
