/*
 * Builds list widgets inside a given shell, one arrangement per scene, and hands back what is
 * needed to drive and describe them. Widgets are made at once; work that needs windows already on
 * screen, such as popping up a menu, opening an editor or taking the focus, is pushed onto
 * afterShow. Those steps must run in the order pushed, since a later one may use what an earlier
 * one made. The model function prints the state as plain lines when called, so it reports what the
 * steps have changed. Both kinds of callback hold bare pointers to the widgets and are valid only
 * while these live.
 */
#include "icon_scenes.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/app.h"
#include "toolkit/composite.h"
#include "toolkit/image.h"
#include "toolkit/message_types.h"
#include "tree_browser.h"
#include "runtime/message_catalogue.h"
#include "views/icon_list.h"
#include "views/icon_list_edit_field.h"
#include "views/simple_list.h"
#include "widgets/menu_cascade.h"
#include "widgets/menu_pane.h"

namespace iconscenes {

// One small tree for many looks: two groups, a checked item, a disabled one and a name that has to
// be cut or wrapped.
const char kIconTree[] =
    "disk0 group=1\n"
    "disk1 checked group=1\n"
    "a_disk_with_a_name_far_too_long_for_its_cell group=1\n"
    "disk2 disabled group=2\n"
    "tape0 group=2\n";

namespace {

// printf needs narrow text, so this converts to UTF-8. Callers use c_str() on the temporary within
// the same printf call, where it is still alive.
std::string sceneText(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The gallery's list: groups by the group=N word, as the disk lists do,
// and gives group 1 a second line.
class GalleryIconList : public FXQIconList {
public:
    using FXQIconList::FXQIconList;
    // An item that is not a TreeItem falls into group 0.
    uint32_t getGroupId(const FXQBrowserItem* item) override {
        const auto* tree = dynamic_cast<const viewstest::TreeItem*>(item);
        return tree ? tree->group() : 0;
    }
    // The base updates the group first; the longer text is then set over its result, for group 1
    // alone.
    void updateGroup(FXQBrowserViewGroup* group) override {
        FXQIconList::updateGroup(group);
        auto* iconGroup = dynamic_cast<FXQIconGroup*>(group);
        if (iconGroup && group->getGroupId() == 1) iconGroup->setText(FXWString(u"Disks with a second line"));
    }
};

// A picture for the lower right corner: a blue square fading to white.
FXImage* cornerPicture(FXApp* app) {
    constexpr int32_t kSide = 64;
    // The caller owns the result.
    auto* picture = new FXImage(app, nullptr, IMAGE_OWNED | IMAGE_KEEP, kSide, kSide);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            // Runs along the diagonal from 0 at the upper left to 255 * 126 / 128 = 251 at the
            // lower right, and goes equally into the two channels other than blue. The last pixel
            // is therefore nearly white.
            const auto fade = static_cast<FXColor>(255 * (x + y) / (2 * kSide));
            picture->setPixel(x, y, 0xff000000u | 0xff0000u | fade << 8 | fade);
        }
    return picture;
}

// The editing line appears only while an editor is open, so its absence also tells something.
void printFocusAndEditing(FXQIconList* list) {
    const FXQBrowserItem* focused = list->getFocusBrowserItem();
    std::printf("focus %s\n", focused ? sceneText(focused->getPath()).c_str() : "none");
    if (list->isEditing()) std::printf("editing %s\n", sceneText(list->getEditField()->getText()).c_str());
}

void printModel(FXQIconList* list) {
    std::printf("style %s\n", sceneText(list->viewStyleName(list->getViewStyle())).c_str());
    FXQHeader* header = list->getHeader();
    // The sort key is a column id and has to be turned into a header index. A negative index means
    // that the header has no such column, and "none" is printed.
    const int32_t key = header->findColumn(static_cast<int32_t>(list->getSortKey()));
    std::printf("sort %s %d\n", key >= 0 ? sceneText(header->getColumn(key)->key).c_str() : "none",
                list->getSortDirection());
    for (int32_t i = 0; i < header->getNumItems(); ++i)
        std::printf("column %s %d\n", sceneText(header->getColumn(i)->key).c_str(), header->getColumnWidth(i));
    // Goes by the list's own iterator, so the lines come in the order shown and a change of
    // sorting is visible in the output.
    for (auto it = list->begin(); !it.isEnd(); list->next(it)) {
        const FXQBrowserItem* item = it.element()->getBrowserItem();
        std::printf("item %s\n", item ? sceneText(item->getPath()).c_str() : "none");
    }
    printFocusAndEditing(list);
}

// The view menu with its styles in a cascade, popped up at (20, 20).
FXMenuPane* popUpViewMenu(FXQIconList* list) {
    auto* pane = new FXMenuPane(list);
    list->fillActionMenu(pane, nullptr, FXQIconList::kStylesInCascade);
    // The shell's windows already exist when this runs, so the new pane has to be created here
    // before it can pop up.
    pane->create();
    pane->popup(nullptr, 20, 20);
    return pane;
}

// Opens the menu's sort cascade once the menu stands.
void openSortCascade(FXMenuPane* pane) {
    // The entry is found by its caption, looked up by message number, so no wording is fixed here.
    const FXWString sortText(Processor::message_text(1016));
    for (FXWindow* entry = pane->getFirst(); entry; entry = entry->getNext())
        if (auto* cascade = dynamic_cast<FXMenuCascade*>(entry); cascade && cascade->getText() == sortText) {
            cascade->dispatchMessage(pane, fxsel(SEL_ACTIVATE, 0), nullptr);
            cascade->dispatchMessage(pane, fxsel(SEL_COMMAND, FXWindow::ID_POST), nullptr);
        }
}

// The second item's label in the editor.
void editSecondLabel(FXQIconList* list) {
    // Steps on only if there is a first item. Nothing is edited when the element reached is not an
    // icon item.
    auto it = list->begin();
    if (!it.isEnd()) list->next(it);
    if (auto* item = dynamic_cast<FXQIconItem*>(it.element())) list->startEdit(item, 0);
}

}  // namespace

// Menu and Edit have branches of their own; the other kinds share one list whose style, settings
// name, picture and selection depend on the kind. Only Menu and Edit push steps onto afterShow.
// The browser is used and not taken over, so it must outlive the lists.
bool BuildIconScene(FXComposite* shell, FXQBrowser* browser, Kind kind, int32_t x, int32_t y,
                    std::function<void()>* model, AfterShow* afterShow) {
    if (kind == Kind::Menu) {
        // A list offering LIST, DETAILS, TILES and CATEGORY.
        auto* list = new GalleryIconList(shell, browser, ICONLIST_DEFAULT_COLUMNS);
        for (uint32_t style : {ICONSTYLE_DETAILS, ICONSTYLE_LIST, ICONSTYLE_TILES, ICONSTYLE_CATEGORY})
            list->addViewStyle(style);
        list->position(x, y, 400, 300);
        *model = [list] { printModel(list); };
        // The pane does not exist until the first step runs. Both steps share this holder, so the
        // second finds the pointer the first one stored.
        auto pane = std::make_shared<FXMenuPane*>(nullptr);
        afterShow->push_back([list, pane] { *pane = popUpViewMenu(list); });
        afterShow->push_back([pane] { openSortCascade(*pane); });
        return true;
    }
    if (kind == Kind::Edit) {
        // The editor open in DETAILS on the left and in ICONS on the right.
        FXQIconList* lists[2] = {};
        const uint32_t editStyles[2] = {ICONSTYLE_DETAILS, ICONSTYLE_ICONS};
        for (int i = 0; i < 2; ++i) {
            lists[i] = new GalleryIconList(shell, browser, ICONLIST_DEFAULT_COLUMNS);
            lists[i]->addViewStyle(editStyles[i]);
            // Lists 300 wide set 310 apart leave a gap of 10 between them.
            lists[i]->position(x + i * 310, y, 300, 220);
        }
        *model = [lists] {
            printModel(lists[0]);
            printModel(lists[1]);
        };
        // The array is captured by value, so both pointers stay usable after this function
        // returns.
        afterShow->push_back([lists] {
            editSecondLabel(lists[0]);
            editSecondLabel(lists[1]);
        });
        return true;
    }
    const uint32_t options = ICONLIST_DEFAULT_COLUMNS | ICONLIST_GROUP_CHECKS | ICONLIST_GROUP_EXPANDERS;
    auto* list = new GalleryIconList(shell, browser, options);
    uint32_t style = ICONSTYLE_DETAILS;
    // Kinds without a case, such as Details, Empty and Background, keep DETAILS.
    switch (kind) {
        case Kind::List: style = ICONSTYLE_LIST; break;
        case Kind::Icons: style = ICONSTYLE_ICONS; break;
        case Kind::Thumbnails: style = ICONSTYLE_THUMBNAILS; break;
        case Kind::Tiles: style = ICONSTYLE_TILES; break;
        case Kind::Category: style = ICONSTYLE_CATEGORY; break;
        default: break;
    }
    // Added before the others, so the list starts in it. The loop then offers the rest and relies
    // on the style values from LIST to CATEGORY being consecutive.
    list->addViewStyle(style);
    for (uint32_t offered = ICONSTYLE_LIST; offered <= ICONSTYLE_CATEGORY; ++offered)
        if (offered != style) list->addViewStyle(offered);
    if (kind == Kind::Details || kind == Kind::Empty) list->setSettingsName(FXWString(u"L"));
    std::shared_ptr<FXImage> picture;
    if (kind == Kind::Background) {
        // The list gets only the bare pointer, so the image is held in a shared pointer, which
        // stays null for the other kinds.
        picture.reset(cornerPicture(shell->getApp()));
        list->setBackgroundImage(picture.get());
    }
    list->position(x, y, 400, 300);
    // The second item focused and selected.
    if (kind != Kind::Empty) {
        if (std::unique_ptr<FXQBrowserIterator> it = browser->createIterator(browser->getRootItem(), 1)) {
            int n = 0;
            // Second in the browser's own order, which need not be the second row once the list
            // has sorted.
            for (; it->isValid(); it->next(), ++n)
                if (n == 1 && it->currentItem()) {
                    browser->setCurrentItem(it->currentItem(), false);
                    browser->selectItem(it->currentItem(), 0, 0, false);
                }
        }
    }
    // The model keeps the picture as long as the scene stands.
    *model = [list, picture] { printModel(list); };
    return true;
}

// Makes five rows: the first three checked, the fourth focused and the fifth disabled, so each
// state can be seen beside a plain neighbour.
bool BuildSimpleListScene(FXComposite* shell, int32_t x, int32_t y, std::function<void()>* model,
                          AfterShow* afterShow) {
    auto* list = new FXQSimpleList(shell);
    list->addColumn(FXWString(), 0, FXQColumn::kCheckColumn);
    list->addColumn(FXWString(u"Column"), 0, 0);
    list->position(x, y, 300, 200);
    std::vector<FXQIconItem*> rows;
    for (const char16_t* text : {u"Name", u"Size", u"Type", u"Modified", u"Owner"})
        rows.push_back(list->appendItem(FXWString(text)));
    for (int i = 0; i < 3; ++i) list->setItemChecked(rows[static_cast<size_t>(i)], true, false);
    list->setItemEnabled(rows[4], false, false);
    // The focus waits until the window is shown. The rows are copied into the step, since the
    // local vector is gone by then.
    afterShow->push_back([list, rows] {
        list->setFocusItem(rows[3]->getBrowserItem());
        list->setFocus();
    });
    *model = [list] {
        FXQBrowser* browser = list->getBrowser();
        // nextItem takes no argument, so the list itself keeps the place; calling firstItem inside
        // the loop would start it again.
        for (FXQIconItem* row = list->firstItem(); row; row = list->nextItem()) {
            const FXQBrowserItem* item = row->getBrowserItem();
            std::printf("row %s%s%s\n", sceneText(row->getColumnText(0)).c_str(),
                        browser->isChecked(item) ? " checked" : "", browser->isEnabled(item) ? "" : " disabled");
        }
        FXQIconItem* focused = list->getFocusItem();
        std::printf("focus %s\n", focused ? sceneText(focused->getColumnText(0)).c_str() : "none");
    };
    return true;
}

}  // namespace iconscenes
