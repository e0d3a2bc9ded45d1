// The icon list: its styles with their fonts and colours, its pictures,
// loading groups and items, expanded labels and hot tracking.
#include "views/icon_list.h"

#include <algorithm>
#include <iterator>

#include "toolkit/app.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/event.h"
#include "toolkit/font.h"
#include "toolkit/image.h"
#include "toolkit/message_types.h"
#include "toolkit/png_image.h"
#include "toolkit/visual.h"
#include "views/document.h"
#include "views/icon_list_edit_field.h"
#include "widgets/menu_pane.h"

namespace {

using ListMap = FXQIconList;

// The header and the label editor are built with this list as their target and with ID_HEADER and
// ID_EDITOR, so what they send arrives through those rows. The selection rows carry the document's
// observer id and bring the browser item as data. The view style and sort ranges each lead a whole
// block of menu ids to one handler.
const FXMapEntry kIconListMap[] = {
    fxMapRow(SEL_CHANGED, FXQIconList::ID_HEADER, &ListMap::onHeaderChanged),
    fxMapRow(SEL_INSERTED, FXQIconList::ID_HEADER, &ListMap::onHeaderColumnShown),
    fxMapRow(SEL_DELETED, FXQIconList::ID_HEADER, &ListMap::onHeaderColumnHidden),
    fxMapRow(SEL_COMMAND, FXQIconList::ID_HEADER, &ListMap::onHeaderCommand),
    fxMapRow(SEL_UPDATE, FXQIconList::ID_HEADER, &ListMap::onHeaderUpdate),
    fxMapRow(FXQIconGroup::kAnimationStarts, 0, &ListMap::onAnimationStarts),
    fxMapRow(FXQIconGroup::kAnimationEnds, 0, &ListMap::onAnimationEnds),
    fxMapRow(SEL_MOTION, 0, &ListMap::onListMotion),
    fxMapRow(SEL_LEAVE, 0, &ListMap::onListLeave),
    fxMapRow(SEL_RELAYOUT, 0, &ListMap::onListRelayout),
    fxMapRow(SEL_FOCUSIN, 0, &ListMap::onListFocusIn),
    fxMapRow(SEL_FOCUSOUT, 0, &ListMap::onListFocusOut),
    fxMapRow(SEL_SELECTED, FXQDocument::kObserverId, &ListMap::onListItemSelected),
    fxMapRow(SEL_DESELECTED, FXQDocument::kObserverId, &ListMap::onListItemDeselected),
    // Keyboard, commands, menus, group check boxes and label editing.
    fxMapRow(SEL_KEYPRESS, 0, &ListMap::onListKeyPress),
    fxMapRow(SEL_KEYRELEASE, 0, &ListMap::onListKeyRelease),
    fxMapRange(SEL_UPDATE, FXQIconList::ID_VIEW_STYLE_FIRST, FXQIconList::ID_VIEW_STYLE_LAST,
               &ListMap::onUpdViewStyle),
    fxMapRange(SEL_COMMAND, FXQIconList::ID_VIEW_STYLE_FIRST, FXQIconList::ID_VIEW_STYLE_LAST,
               &ListMap::onCmdViewStyle),
    fxMapRange(SEL_UPDATE, FXQIconList::ID_SORT_FIRST, FXQIconList::ID_SORT_LAST, &ListMap::onUpdSortColumn),
    fxMapRange(SEL_COMMAND, FXQIconList::ID_SORT_FIRST, FXQIconList::ID_SORT_LAST, &ListMap::onCmdSortColumn),
    fxMapRow(SEL_COMMAND, FXQIconList::ID_SORT_POPUP, &ListMap::onCmdSortPopup),
    fxMapRow(SEL_COMMAND, FXQIconList::ID_CHOOSE_DETAILS, &ListMap::onCmdChooseDetails),
    fxMapRow(SEL_COMMAND, FXQIconList::ID_REFRESH, &ListMap::onCmdRefresh),
    fxMapRow(SEL_LEFTBUTTONPRESS, 0, &ListMap::onListLeftBtnPress),
    fxMapRow(SEL_RIGHTBUTTONRELEASE, 0, &ListMap::onRightBtnRelease),
    fxMapRow(SEL_FOCUS_SELF, 0, &ListMap::onListFocusSelf),
    fxMapRow(SEL_COMMAND, FXQIconList::ID_TOGGLE_EXPAND, &ListMap::onCmdToggleExpand),
    fxMapRow(SEL_CLICKED, 0, &ListMap::onListClicked),
    fxMapRow(SEL_COMMAND, FXQIconList::ID_MARK_ALL, &ListMap::onCmdMarkAll),
    fxMapRow(SEL_UPDATE, FXQIconList::ID_MARK_ALL, &ListMap::onUpdMark),
    fxMapRow(SEL_COMMAND, FXQIconList::ID_UNMARK_ALL, &ListMap::onCmdUnmarkAll),
    fxMapRow(SEL_UPDATE, FXQIconList::ID_UNMARK_ALL, &ListMap::onUpdMark),
    fxMapRow(SEL_CHANGED, FXQIconList::ID_EDITOR, &ListMap::onEditorChanged),
    fxMapRow(SEL_CONFIGURE, FXQIconList::ID_EDITOR, &ListMap::onEditorConfigure),
    fxMapRow(SEL_COMMAND, FXQIconList::ID_RENAME, &ListMap::onCmdRename),
    fxMapRow(SEL_COMMAND, FXQIconList::ID_CHECK_GROUP, &ListMap::onCmdToggleGroupCheck),
    fxMapRow(SEL_COMMAND, FXQIconList::ID_ITEM_CLICKED, &ListMap::onCmdListItemClicked),
    fxMapRow(SEL_COMMAND, FXQIconList::ID_GROUP_CLICKED, &ListMap::onCmdListGroupClicked),
    fxMapRow(SEL_COMMAND, FXQIconList::ID_ITEM_SELECTED, &ListMap::onCmdItemCheckChanged),
    fxMapRow(SEL_COMMAND, FXQIconList::ID_ITEM_DESELECTED, &ListMap::onCmdItemCheckChanged),
    fxMapRow(SEL_COMMAND, FXQIconList::ID_GROUP_SELECTED, &ListMap::onCmdGroupChecked),
    fxMapRow(SEL_COMMAND, FXQIconList::ID_GROUP_DESELECTED, &ListMap::onCmdGroupUnchecked),
};

// The compiled-in pictures: PNG with alpha, blended over the background.
constexpr const char* kListCheckPicture = "icon_list_checks.png";
constexpr const char* kListExpanderPicture = "icon_list_expanders.png";
// makePictures adds IMAGE_ALPHA to these, so both pictures end up loaded with the same options.
constexpr uint32_t kListCheckOptions = IMAGE_OPAQUE;
constexpr uint32_t kListExpanderOptions = IMAGE_OPAQUE | IMAGE_ALPHA;
// Header: tracking, flat.
constexpr uint32_t kListHeaderOptions = 0x20400;
// Added to the header's options unless the list is built with ICONLIST_NO_SORT.
constexpr uint32_t kListHeaderButtons = 0x8000;

// CATEGORY's own colours.
constexpr FXColor kCategoryBack = 0xffd67563;
constexpr FXColor kCategoryText = 0xffffffff;
constexpr FXColor kCategoryCaption = 0xfff5dfd6;
constexpr FXColor kCategoryDisabled = 0xffc8c8c8;
// The label editor's selection outside CATEGORY.
constexpr FXColor kEditSelBack = 0xff606060;
constexpr FXColor kEditSelText = 0xffffffff;

// The index is the style number, so the order has to follow the ICONSTYLE values. saveSettings
// stores these names and loadSettings looks them up again: after a name is changed, settings
// stored under the old one no longer match and the list keeps the style it has.
const char16_t* const kStyleNames[] = {u"", u"LIST", u"DETAILS", u"ICONS", u"THUMBNAILS", u"TILES", u"CATEGORY"};

// Returns null when no picture of that name is compiled in, so users of the result must test it.
// The caller owns the image and deletes it.
FXImage* listPicture(FXApp* app, const char* name, uint32_t options) {
    const FXBuiltinPicture* picture = fxbuiltinpicture(name);
    // The list's own copy: the application's image cache would share it.
    return picture ? new FXPNGImage(app, picture->data, picture->size, options) : nullptr;
}

// Either font may be null. Only the block in use is passed here, so a style's fonts are created
// when that style is first applied and not all at the start.
void listCreateFonts(const FXQIconStyle& block) {
    if (block.itemFont) block.itemFont->create();
    if (block.captionFont) block.captionFont->create();
}

}  // namespace

FX_CLASS_RECORD(FXQIconList, FXQBrowserView, kIconListMap, std::size(kIconListMap))

FXQIconList::FXQIconList() = default;

FXQIconList::FXQIconList(FXWindow* parent, FXQBrowser* browser, uint32_t options)
    : FXQBrowserView(parent, browser, options) {
    FXApp* app = getApp();
    defaultSettings.itemFont = app->getNormalFont();
    defaultSettings.captionFont = app->getBoldFont();
    defaultSettings.backColor = app->getBackColor();
    defaultSettings.textColor = app->getForeColor();
    defaultSettings.captionColor = app->getForeColor();
    defaultSettings.selBackColor = app->getSelbackColor();
    defaultSettings.selBackColorUnfocused = app->getBaseColor();
    defaultSettings.selTextColor = app->getSelforeColor();
    defaultSettings.selTextColorUnfocused = app->getForeColor();
    defaultSettings.editSelBackColor = app->getBaseColor();
    defaultSettings.editSelTextColor = app->getSelbackColor();
    defaultSettings.disabledTextColor = app->getGrayTextColor();
    current = defaultSettings;
    // CATEGORY starts as a copy of the defaults and then replaces what differs. The copy is taken
    // before the editor's selection colours change below, so CATEGORY keeps the application's
    // colours for them.
    styleBlock category = defaultSettings;
    category.itemFont = app->getBoldFont();
    category.backColor = kCategoryBack;
    category.textColor = kCategoryText;
    category.captionColor = kCategoryCaption;
    // Selected and plain items share one background in CATEGORY. With the focus, a selected item
    // stands out by selTextColor, which is still the application's; without it, the text colour is
    // the plain one too.
    category.selBackColor = kCategoryBack;
    category.selBackColorUnfocused = kCategoryBack;
    category.selTextColorUnfocused = kCategoryText;
    category.disabledTextColor = kCategoryDisabled;
    styleSettings[ICONSTYLE_CATEGORY] = category;
    // These reach every style without a block of its own, since such styles are drawn from
    // defaultSettings.
    defaultSettings.editSelBackColor = kEditSelBack;
    defaultSettings.editSelTextColor = kEditSelText;
    back_color_ = app->getBackColor();
    makePictures();
    header = new FXQHeader(this, this, ID_HEADER,
                           kListHeaderOptions | ((options & ICONLIST_NO_SORT) ? 0 : kListHeaderButtons));
    // The one editor serves all labels and stays hidden until a label is edited.
    editField = new FXQIconListEditFiled(this, this, ID_EDITOR);
    editField->hide();
}

FXQIconList::~FXQIconList() {
    // Deleting a created list destroys it: the base's destroy runs too late
    // to reach ours.
    if (created()) saveSettings();
    // The menu's window side is taken down before the object itself is deleted.
    if (sortMenu) {
        sortMenu->destroy();
        delete sortMenu;
    }
    // Both pictures are the list's own copies. backgroundImage is not deleted here, so it stays
    // the business of whoever passed it to setBackgroundImage.
    delete checkImage;
    delete expanderImage;
}

// Replaces both pictures. It runs from the constructor and again on each relayout broadcast, so
// pointers to the old images must not be kept across a call.
void FXQIconList::makePictures() {
    delete checkImage;
    delete expanderImage;
    checkImage = listPicture(getApp(), kListCheckPicture, kListCheckOptions | IMAGE_ALPHA);
    expanderImage = listPicture(getApp(), kListExpanderPicture, kListExpanderOptions);
    // Before the list is created, create() does this for the pictures. Afterwards a replacement
    // has to be created on the spot, or it would have nothing on the display side to draw from.
    if (created()) {
        if (checkImage) checkImage->create();
        if (expanderImage) expanderImage->create();
    }
}

void FXQIconList::create() {
    // A second call on a created list must go no further: it would append the default columns
    // again and lay the stored settings over the current ones.
    if (created()) {
        FXQBrowserView::create();
        return;
    }
    listCreateFonts(current);
    if (checkImage) checkImage->create();
    if (expanderImage) expanderImage->create();
    if (backgroundImage) backgroundImage->create();
    FXQBrowserView::create();
    // The columns have to be in the header before the settings are read, because loadSettings
    // looks up the stored order, visibility and sort column by key among them.
    addDefaultColumns();
    loadSettings();
}

void FXQIconList::destroy() {
    // Saved first, while the list still counts as created and its header is intact.
    if (created()) saveSettings();
    FXQBrowserView::destroy();
}

// ---- styles

FXWString FXQIconList::viewStyleName(uint32_t style) const {
    // A number past the table gives an empty name: the table has seven entries, so 6 is CATEGORY
    // and 7 is already outside.
    return style < std::size(kStyleNames) ? FXWString(kStyleNames[style]) : FXWString();
}

// Searches the styles offered through addViewStyle, not the whole name table, so a known name is
// refused while its style is not offered. True means the style was found, even if it was already
// showing.
bool FXQIconList::setViewStyleByName(const FXWString& name) {
    for (uint32_t style : styles) {
        // Styles outside the name table have an empty name, so without the second test an empty
        // argument would match one of them.
        if (viewStyleName(style) == name && !name.isEmpty()) {
            setViewStyle(style, true);
            return true;
        }
    }
    return false;
}

void FXQIconList::addViewStyle(uint32_t style) {
    // The first style offered becomes the one shown. Duplicates are not filtered: a style added
    // twice is listed twice, and removeViewStyle takes out one entry at a time.
    if (styles.empty()) setViewStyle(style, true);
    styles.push_back(style);
}

void FXQIconList::removeViewStyle(uint32_t style) {
    auto found = std::find(styles.begin(), styles.end(), style);
    // The style on show is not changed, even if it is the one removed.
    if (found != styles.end()) styles.erase(found);
}

// Switches colours and fonts, tells the target, then lays out and repaints. Choosing the style
// already shown does nothing and sends no message.
void FXQIconList::setViewStyle(uint32_t style, bool notify) {
    if (style == viewStyle) return;
    viewStyle = style;
    auto found = styleSettings.find(style);
    applyStyleSettings(found != styleSettings.end() ? found->second : defaultSettings);
    // The target hears of the change with the new style's settings already in place but before the
    // groups are laid out again.
    if (notify && target_) target_->dispatchMessage(this, fxsel(SEL_CHANGED, message_), nullptr);
    // Hot tracking runs in CATEGORY alone. Without this, an element found hot there would stay so
    // under a style whose pointer motion no longer updates it.
    hotElement = nullptr;
    relayoutGroups(true);
    repaintWhole();
}

// Hands out a copy, so a change to it takes effect only once it is passed to setStyleSettings. A
// style without a block of its own answers with the defaults.
FXQIconList::styleBlock FXQIconList::getStyleSettings(uint32_t style) const {
    auto found = styleSettings.find(style);
    return found != styleSettings.end() ? found->second : defaultSettings;
}

void FXQIconList::setStyleSettings(uint32_t style, const styleBlock& block) {
    // From here on the style has its own block, and later changes to defaultSettings no longer
    // reach it.
    styleSettings[style] = block;
    if (style == viewStyle) applyStyleSettings(block);
}

void FXQIconList::applyStyleSettings(const styleBlock& block) {
    current = block;
    // Before creation the fonts can wait, as create() makes those of the block then in use.
    if (created()) listCreateFonts(current);
    // back_color_ is kept beside the block and has to follow it whenever the block is replaced.
    back_color_ = current.backColor;
}

void FXQIconList::setStyleColor(uint32_t index, FXColor colour) {
    // The index picks a colour by its place here, from 0 for the background to 9 for disabled
    // text. The table of stored colours below must keep the same order, and setBackColor relies on
    // 0.
    FXColor* words[] = {&current.backColor,           &current.textColor,          &current.captionColor,
                        &current.selBackColor,        &current.selBackColorUnfocused, &current.selTextColor,
                        &current.selTextColorUnfocused, &current.editSelBackColor,  &current.editSelTextColor,
                        &current.disabledTextColor};
    // Indices from 10 up are ignored.
    if (index >= std::size(words)) return;
    auto found = styleSettings.find(viewStyle);
    // If the shown style has no block of its own, the colour goes into defaultSettings and so
    // changes every other style that falls back on them.
    styleBlock& stored = found != styleSettings.end() ? found->second : defaultSettings;
    FXColor* storedWords[] = {&stored.backColor,           &stored.textColor,          &stored.captionColor,
                              &stored.selBackColor,        &stored.selBackColorUnfocused, &stored.selTextColor,
                              &stored.selTextColorUnfocused, &stored.editSelBackColor,  &stored.editSelTextColor,
                              &stored.disabledTextColor};
    // Compared before both copies are written, since afterwards the old colour is gone. The stored
    // copy is written either way, but a repaint follows only if the shown colour differs.
    const bool changed = *words[index] != colour;
    *words[index] = colour;
    *storedWords[index] = colour;
    if (changed) repaintWhole();
}

void FXQIconList::setBackColor(FXColor colour) {
    // setStyleColor changes the style blocks but not this field, so it is set here, ahead of the
    // repaint that call may ask for.
    back_color_ = colour;
    setStyleColor(0, colour);
}

void FXQIconList::setBackgroundImage(FXImage* image) {
    if (image == backgroundImage) return;
    // Null takes the picture away. The list keeps only the pointer, so the image must live as long
    // as it is set here.
    backgroundImage = image;
    if (image && created()) image->create();
    repaintWhole();
}

bool FXQIconList::hasBackgroundImage() {
    if (!backgroundImage) return false;
    FXVisual* visual = getApp()->getDefaultVisual();
    // Below 16 bits of colour the picture is reported as absent even though one is set; an 8-bit
    // display, for example, gives false.
    return visual && visual->getDepth() >= 16;
}

// ---- the owner's answers

int32_t FXQIconList::getItemWidth() {
    // Layout settles the item size, so a pending one is run first; otherwise the caller would get
    // the size from the layout before.
    if (flags_ & kPositionsPending) layoutGroups();
    return itemWidth;
}

int32_t FXQIconList::getItemHeight() {
    if (flags_ & kPositionsPending) layoutGroups();
    return itemHeight;
}

void FXQIconList::getColumnGeometry(int32_t id, int32_t& offset, int32_t& width) const {
    // An unknown column gives 0 for both. A hidden one still has an offset, but its width is 0.
    offset = columnOffset(id);
    width = columnWidth(id);
}

// ---- groups and items

FXQBrowserViewGroup* FXQIconList::createGroup(uint32_t number, const FXQBrowserItem* item) {
    // The group gets its own clone of the group item and so does not depend on how long the given
    // item lives. Without a group number or an item it gets null, which updateGroup allows for.
    const FXQBrowserItem* groupItem =
        (number != FXQBrowserViewGroup::kNoGroup && item) ? item->getGroupItem() : nullptr;
    return new FXQIconGroup(this, number, groupItem ? groupItem->clone() : nullptr);
}

FXQBrowserViewItem* FXQIconList::createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) {
    return new FXQIconItem(group, item);
}

void FXQIconList::updateItem(FXQBrowserViewItem* element) {
    auto* item = dynamic_cast<FXQIconItem*>(element);
    const FXQBrowserItem* shown = element ? element->getBrowserItem() : nullptr;
    // Elements of another kind, elements without a browser item and a list without a browser are
    // left to the base.
    if (!item || !shown || !browser) {
        FXQBrowserView::updateItem(element);
        return;
    }
    item->setColumnText(column::kNameColumn, browser->getText(shown));
    // A size for which the browser has no icon is skipped, so whatever the item holds for that
    // size stays.
    for (uint32_t size = 0; size < 3; ++size)
        if (FXIcon* icon = browser->getIcon(shown, size)) item->setMainIcon(column::kNameColumn, icon, size);
    // The overlay count is asked again before each row.
    for (uint32_t row = 0; row < browser->hasOverlayIcon(shown); ++row)
        for (uint32_t size = 0; size < 3; ++size)
            item->setColumnIcon(column::kNameColumn, static_cast<int32_t>(row) + 1,
                                browser->getOverlayIcon(shown, row, size), static_cast<int32_t>(size));
    // Hidden columns are included, so the item is told of every column in the header.
    for (int32_t i = 0; i < header->getNumItems(); ++i) item->addColumn(header->getColumn(i)->id);
}

void FXQIconList::updateGroup(FXQBrowserViewGroup* group) {
    auto* iconGroup = dynamic_cast<FXQIconGroup*>(group);
    if (!iconGroup) {
        FXQBrowserView::updateGroup(group);
        return;
    }
    if (options_ & ICONLIST_GROUP_CHECKS) {
        const FXQBrowserItem* item = group->getGroupItem();
        // A group without an item, or a list without a browser, shows as unchecked.
        iconGroup->setCheckState(item && browser && browser->isChecked(item) ? 1 : 0);
    }
    if (options_ & ICONLIST_GROUP_EXPANDERS) iconGroup->setExpandState(0, false);
    // The base's update comes first, so the browser's text set afterwards is the caption that
    // stays. A group without an item keeps what the base left.
    FXQBrowserView::updateGroup(group);
    if (const FXQBrowserItem* item = group->getGroupItem(); item && browser)
        iconGroup->setCaption(browser->getText(item));
}

// All groups count as equal, so this comparison puts them in no order of its own.
int32_t FXQIconList::compareGroups(const FXQBrowserViewGroup*, const FXQBrowserViewGroup*) { return 0; }

bool FXQIconList::isSorted() { return !(options_ & ICONLIST_NO_SORT); }

// Grows one item to show its whole label, or puts it back to the common height. LIST and DETAILS
// are left out, as are elements that are not icon items. The neighbours do not move.
void FXQIconList::resizeForLabel(FXQTerminal* element, bool grow) {
    if (!element || viewStyle <= ICONSTYLE_DETAILS || !dynamic_cast<FXQIconItem*>(element)) return;
    // The grown height is never below the common one: with an itemHeight of 60, a label needing 84
    // gives 84 and one needing 48 gives 60.
    const int32_t height = grow ? std::max(itemHeight, element->getDefaultHeight(itemWidth)) : itemHeight;
    // Marked for repainting before and after the change: the first call covers the old area, part
    // of which is uncovered when the item shrinks, the second the new one.
    element->updateWhole();
    element->setGeometry(element->getX(), element->getY(), itemWidth, height);
    element->markLayout();
    element->updateWhole();
}

void FXQIconList::setFocusItem(const FXQBrowserItem* item) {
    // Read before the base moves the focus, since the old element is needed to shrink its label.
    FXQTerminal* before = focusElement;
    FXQTerminal* after = elementOf(item);
    if (after && before != after) resizeForLabel(before, false);
    FXQBrowserView::setFocusItem(item);
    // As the groups lay it out: only a focused list shows the whole label.
    if (after && isElementFocused(after) && isElementSelected(after)) resizeForLabel(after, true);
}

// ---- messages

long FXQIconList::onAnimationStarts(FXObject*, FXSelector, void*) {
    root_.setAnimating(true);
    return 0;
}

long FXQIconList::onAnimationEnds(FXObject*, FXSelector, void*) {
    root_.setAnimating(false);
    return 0;
}

long FXQIconList::onListMotion(FXObject* sender, FXSelector selector, void* data) {
    // Hot tracking: the element under the pointer is repainted as hot and the cursor changes with
    // it.
    if (viewStyle == ICONSTYLE_CATEGORY && data) {
        const auto* event = static_cast<const FXEvent*>(data);
        FXQTerminal* under = elementAt(event->win_x, event->win_y);
        // A disabled element counts as empty space and never becomes hot.
        if (under && !isElementEnabled(under)) under = nullptr;
        // The cursor is switched only on the way from nothing to an element. Going from A straight
        // to B repaints both and leaves the cursor alone; going from B into a gap takes the branch
        // below, which restores the normal one.
        if (under && under != hotElement) {
            if (hotElement)
                hotElement->updateWhole();
            else {
                setDefaultCursor(getApp()->getDefaultCursor(1));
                setDragCursor(getApp()->getDefaultCursor(1));
            }
            hotElement = under;
            hotElement->updateWhole();
        } else if (!under && hotElement) {
            hotElement->updateWhole();
            hotElement = nullptr;
            setDefaultCursor(getApp()->getDefaultCursor(0));
            setDragCursor(getApp()->getDefaultCursor(0));
        }
    }
    return FXQBrowserView::onMotion(sender, selector, data);
}

long FXQIconList::onListLeave(FXObject* sender, FXSelector selector, void* data) {
    if (hotElement) {
        hotElement->updateWhole();
        hotElement = nullptr;
        // Else the pointer coming back over empty space would keep the
        // hot cursor.
        setDefaultCursor(getApp()->getDefaultCursor(0));
        setDragCursor(getApp()->getDefaultCursor(0));
    }
    return FXQBrowserView::onLeave(sender, selector, data);
}

long FXQIconList::onListFocusIn(FXObject* sender, FXSelector selector, void* data) {
    if (FXQTerminal* element = focusElement) {
        const FXQBrowserItem* shown = getBrowserItem(element);
        const FXQBrowserItem* currentItem = browser ? browser->getCurrentItem() : nullptr;
        // Compared with equals and not by address, since two item objects may stand for the same
        // entry.
        if (shown && currentItem && shown->equals(currentItem)) {
            if (isElementSelected(element)) resizeForLabel(element, true);
        } else if (options_ & ICONLIST_ACTIVATE_ON_FOCUS) {
            setFocusElement(element, 0, 0);
        }
    }
    return FXQBrowserView::onFocusIn(sender, selector, data);
}

long FXQIconList::onListFocusOut(FXObject* sender, FXSelector selector, void* data) {
    // Only a selected focus item can have been grown, so no other needs shrinking.
    if (focusElement && isElementSelected(focusElement)) resizeForLabel(focusElement, false);
    return FXQBrowserView::onFocusOut(sender, selector, data);
}

long FXQIconList::onListItemSelected(FXObject* sender, FXSelector selector, void* data) {
    FXQTerminal* element = elementOf(static_cast<const FXQBrowserItem*>(data));
    // Focus and selection may come in either order. setFocusItem grows the label if the item is
    // already selected by then; this covers a selection that comes second.
    if (element && element == focusElement && isElementFocused(element) && isElementSelected(element))
        resizeForLabel(element, true);
    return FXQBrowserView::onItemSelected(sender, selector, data);
}

long FXQIconList::onListItemDeselected(FXObject* sender, FXSelector selector, void* data) {
    FXQTerminal* element = elementOf(static_cast<const FXQBrowserItem*>(data));
    // The selection is asked again, so the label shrinks only if the item really is no longer
    // selected.
    if (element && element == focusElement && !isElementSelected(element)) resizeForLabel(element, false);
    return FXQBrowserView::onItemDeselected(sender, selector, data);
}

long FXQIconList::onListRelayout(FXObject* sender, FXSelector selector, void* data) {
    // With neither picture loaded there is nothing to replace; with either one, both are loaded
    // anew.
    if (checkImage || expanderImage) makePictures();
    return FXQBrowserView::onBroadcastRelayout(sender, selector, data);
}
