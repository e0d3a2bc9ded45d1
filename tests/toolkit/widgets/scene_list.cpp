// The list scene, the gallery the target of every list: first "extended",
// the items "one" to "twelve", eight rows high at its default height and
// 160 wide, without icons and with nothing current (it takes the focus);
// then "browse", with icons, a disabled item and a selected current item;
// "single"; "multiple"; and "auto", which selects as the pointer moves. The
// first three stand in one row, the other two below them.
#include "gallery_log.h"
#include "gallery_scenes.h"
#include "toolkit/app.h"
#include "toolkit/composite.h"
#include "widgets/horizontal_frame.h"
#include "widgets/list.h"
#include "widgets/vertical_frame.h"

namespace gallery {
namespace {

constexpr uint32_t kListId = 1;
constexpr int32_t kListWidth = 160;
constexpr int32_t kListRows = 8;

const char16_t* const kNumbers[] = {u"one", u"two",   u"three", u"four",   u"five",   u"six",
                                    u"seven", u"eight", u"nine",  u"ten", u"eleven", u"twelve"};

FXList* SceneList(FXComposite* row, const char* name, uint32_t options, FXIcon* icon = nullptr) {
    auto* list = new FXList(row, kListRows, nullptr, kListId, options | LAYOUT_FIX_WIDTH, 0, 0, kListWidth, 0);
    for (const char16_t* number : kNumbers) list->appendItem(FXWString(number), icon);
    Watch(list, name);
    return list;
}

FXHorizontalFrame* ListRow(FXComposite* scene) {
    return new FXHorizontalFrame(scene, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0);
}

}  // namespace

void BuildList(FXComposite* shell) {
    auto* scene = new FXVerticalFrame(shell, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, shell->getWidth(),
                                      shell->getHeight(), 8, 8, 8, 8, 0, 8);
    auto* first = ListRow(scene);
    SceneList(first, "extended", LIST_EXTENDEDSELECT)->setInitialWindow(true);
    FXList* browse = SceneList(first, "browse", LIST_BROWSESELECT, shell->getApp()->getWindowIcon());
    browse->disableItem(3);
    browse->setCurrentItem(1);
    SceneList(first, "single", LIST_SINGLESELECT);
    auto* second = ListRow(scene);
    SceneList(second, "multiple", LIST_MULTIPLESELECT);
    SceneList(second, "auto", LIST_AUTOSELECT);
}

}  // namespace gallery
