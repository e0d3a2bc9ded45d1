// The tree scene, the gallery the target of both trees: first "tree", ten
// rows high at its default height and 200 wide, with lines and boxes for
// every item, extended selection and no icons: "alpha" (expanded, with
// "a1" and "a2", which holds "a21"), "beta" (with "b1"), "gamma" and
// "delta", which has no children but says it has and is busy; it takes
// the focus with "alpha" current. Beside it "icons": icons and lines
// without boxes, a selected item while it lacks the focus, a disabled item
// and one with an overlay icon.
#include <string>

#include "gallery_log.h"
#include "gallery_scenes.h"
#include "toolkit/app.h"
#include "toolkit/composite.h"
#include "widgets/horizontal_frame.h"
#include "widgets/tree_list.h"

namespace gallery {
namespace {

constexpr uint32_t kTreeId = 1;
constexpr int32_t kTreeWidth = 200;
constexpr int32_t kTreeRows = 10;

// The item's text, "-" for none.
std::string TreeItemData(uint32_t, void* data) {
    if (!data) return "-";
    const FXWString& text = static_cast<const FXTreeItem*>(data)->getText();
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i) out.push_back(static_cast<char>(text[i]));
    return out;
}

FXTreeList* SceneTree(FXComposite* row, uint32_t options) {
    return new FXTreeList(row, kTreeRows, nullptr, kTreeId, options | LAYOUT_FIX_WIDTH, 0, 0, kTreeWidth, 0);
}

}  // namespace

void BuildTree(FXComposite* shell) {
    auto* row = new FXHorizontalFrame(shell, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, shell->getWidth(),
                                      shell->getHeight(), 8, 8, 8, 8, 8, 0);
    FXTreeList* tree =
        SceneTree(row, TREELIST_EXTENDEDSELECT | TREELIST_SHOWS_LINES | TREELIST_SHOWS_BOXES | TREELIST_ROOT_BOXES);
    FXTreeItem* alpha = tree->addItemLast(nullptr, FXWString(u"alpha"));
    tree->addItemLast(alpha, FXWString(u"a1"));
    FXTreeItem* a2 = tree->addItemLast(alpha, FXWString(u"a2"));
    tree->addItemLast(a2, FXWString(u"a21"));
    FXTreeItem* beta = tree->addItemLast(nullptr, FXWString(u"beta"));
    tree->addItemLast(beta, FXWString(u"b1"));
    tree->addItemLast(nullptr, FXWString(u"gamma"));
    FXTreeItem* delta = tree->addItemLast(nullptr, FXWString(u"delta"));
    delta->setHasItems(true);
    delta->setBusy(true);
    tree->expandTree(alpha, true);
    tree->setInitialWindow(true);
    Watch(tree, "tree", &TreeItemData);

    FXIcon* icon = shell->getApp()->getWindowIcon();
    FXTreeList* icons = SceneTree(row, TREELIST_EXTENDEDSELECT | TREELIST_SHOWS_LINES | TREELIST_ROOT_BOXES);
    FXTreeItem* disks = icons->addItemLast(nullptr, FXWString(u"disks"), icon, icon);
    FXTreeItem* sda = icons->addItemLast(disks, FXWString(u"sda"), icon, icon);
    FXTreeItem* sdb = icons->addItemLast(disks, FXWString(u"sdb"), icon, icon);
    FXTreeItem* sdc = icons->addItemLast(disks, FXWString(u"sdc"), icon, icon);
    icons->addItemLast(nullptr, FXWString(u"network"), icon, icon);
    icons->expandTree(disks, true);
    icons->selectItem(sda);
    icons->disableItem(sdb);
    sdc->setOverlayIcon(icon);
    Watch(icons, "icons", &TreeItemData);
}

}  // namespace gallery
