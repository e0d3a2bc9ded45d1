// The colour selector: building its parts, the colour setters, and the
// custom wells and open tab kept in the settings. Its messages are in
// color_selector_messages.cpp.
#include "widgets/color_selector.h"

#include <cstring>

#include <unicode/unistr.h>

#include "runtime/message_catalogue.h"
#include "toolkit/app.h"
#include "toolkit/builtin_pictures.h"
#include "toolkit/color_names.h"
#include "toolkit/colors.h"
#include "toolkit/icon.h"
#include "toolkit/message_types.h"
#include "toolkit/registry.h"
#include "toolkit/stream.h"
#include "widgets/button.h"
#include "widgets/color_bar.h"
#include "widgets/color_well.h"
#include "widgets/color_wheel.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/list.h"
#include "widgets/matrix.h"
#include "widgets/picker.h"
#include "widgets/separator.h"
#include "widgets/slider.h"
#include "widgets/tab_book.h"
#include "widgets/tab_item.h"
#include "widgets/text_field.h"
#include "widgets/vertical_frame.h"

namespace {

using CSelector = FXColorSelector;

// The range rows let one handler serve three neighbouring ids, so the red, green and blue ids, and
// likewise the HSV and CMY ones, must stay consecutive. Sliders are heard both while they move
// (SEL_CHANGED) and when they settle (SEL_COMMAND), text fields only on SEL_COMMAND. The
// SEL_UPDATE rows let each control ask for its current value.
const FXMapEntry kColorSelectorMap[] = {
    fxMapRow(SEL_CHANGED, CSelector::ID_COLOR, &CSelector::onCmdColor),
    fxMapRow(SEL_COMMAND, CSelector::ID_COLOR, &CSelector::onCmdColor),
    fxMapRow(SEL_COMMAND, FXWindow::ID_SETVALUE, &CSelector::onCmdSetValue),
    fxMapRange(SEL_CHANGED, CSelector::ID_RGB_RED_SLIDER, CSelector::ID_RGB_BLUE_SLIDER, &CSelector::onCmdRGBSlider),
    fxMapRange(SEL_COMMAND, CSelector::ID_RGB_RED_SLIDER, CSelector::ID_RGB_BLUE_SLIDER, &CSelector::onCmdRGBSlider),
    fxMapRange(SEL_COMMAND, CSelector::ID_RGB_RED_TEXT, CSelector::ID_RGB_BLUE_TEXT, &CSelector::onCmdRGBText),
    fxMapRange(SEL_UPDATE, CSelector::ID_RGB_RED_SLIDER, CSelector::ID_RGB_BLUE_SLIDER, &CSelector::onUpdRGBSlider),
    fxMapRange(SEL_UPDATE, CSelector::ID_RGB_RED_TEXT, CSelector::ID_RGB_BLUE_TEXT, &CSelector::onUpdRGBText),
    fxMapRange(SEL_CHANGED, CSelector::ID_HSV_HUE_SLIDER, CSelector::ID_HSV_VALUE_SLIDER, &CSelector::onCmdHSVSlider),
    fxMapRange(SEL_COMMAND, CSelector::ID_HSV_HUE_SLIDER, CSelector::ID_HSV_VALUE_SLIDER, &CSelector::onCmdHSVSlider),
    fxMapRange(SEL_COMMAND, CSelector::ID_HSV_HUE_TEXT, CSelector::ID_HSV_VALUE_TEXT, &CSelector::onCmdHSVText),
    fxMapRange(SEL_UPDATE, CSelector::ID_HSV_HUE_SLIDER, CSelector::ID_HSV_VALUE_SLIDER, &CSelector::onUpdHSVSlider),
    fxMapRange(SEL_UPDATE, CSelector::ID_HSV_HUE_TEXT, CSelector::ID_HSV_VALUE_TEXT, &CSelector::onUpdHSVText),
    fxMapRange(SEL_CHANGED, CSelector::ID_CMY_CYAN_SLIDER, CSelector::ID_CMY_YELLOW_SLIDER, &CSelector::onCmdCMYSlider),
    fxMapRange(SEL_COMMAND, CSelector::ID_CMY_CYAN_SLIDER, CSelector::ID_CMY_YELLOW_SLIDER, &CSelector::onCmdCMYSlider),
    fxMapRange(SEL_COMMAND, CSelector::ID_CMY_CYAN_TEXT, CSelector::ID_CMY_YELLOW_TEXT, &CSelector::onCmdCMYText),
    fxMapRange(SEL_UPDATE, CSelector::ID_CMY_CYAN_SLIDER, CSelector::ID_CMY_YELLOW_SLIDER, &CSelector::onUpdCMYSlider),
    fxMapRange(SEL_UPDATE, CSelector::ID_CMY_CYAN_TEXT, CSelector::ID_CMY_YELLOW_TEXT, &CSelector::onUpdCMYText),
    fxMapRow(SEL_CHANGED, CSelector::ID_ALPHA_SLIDER, &CSelector::onCmdAlphaSlider),
    fxMapRow(SEL_COMMAND, CSelector::ID_ALPHA_SLIDER, &CSelector::onCmdAlphaSlider),
    fxMapRow(SEL_COMMAND, CSelector::ID_ALPHA_TEXT, &CSelector::onCmdAlphaText),
    fxMapRow(SEL_UPDATE, CSelector::ID_ALPHA_SLIDER, &CSelector::onUpdAlphaSlider),
    fxMapRow(SEL_UPDATE, CSelector::ID_ALPHA_TEXT, &CSelector::onUpdAlphaText),
    fxMapRow(SEL_UPDATE, CSelector::ID_ALPHA_LABEL, &CSelector::onUpdAlphaLabel),
    fxMapRow(SEL_CHANGED, CSelector::ID_DIAL_WHEEL, &CSelector::onCmdWheel),
    fxMapRow(SEL_COMMAND, CSelector::ID_DIAL_WHEEL, &CSelector::onCmdWheel),
    fxMapRow(SEL_UPDATE, CSelector::ID_DIAL_WHEEL, &CSelector::onUpdWheel),
    fxMapRow(SEL_CHANGED, CSelector::ID_COLOR_BAR, &CSelector::onCmdBar),
    fxMapRow(SEL_COMMAND, CSelector::ID_COLOR_BAR, &CSelector::onCmdBar),
    fxMapRow(SEL_UPDATE, CSelector::ID_COLOR_BAR, &CSelector::onUpdBar),
    fxMapRow(SEL_CHANGED, CSelector::ID_WELL_CHANGED, &CSelector::onChgWell),
    fxMapRow(SEL_COMMAND, CSelector::ID_WELL_CHANGED, &CSelector::onCmdWell),
    fxMapRange(SEL_COMMAND, CSelector::ID_CUSTOM_FIRST, CSelector::ID_CUSTOM_LAST, &CSelector::onCmdCustomWell),
    fxMapRange(SEL_CHANGED, CSelector::ID_CUSTOM_FIRST, CSelector::ID_CUSTOM_LAST, &CSelector::onChgCustomWell),
    fxMapRow(SEL_COMMAND, CSelector::ID_COLOR_LIST, &CSelector::onCmdList),
    fxMapRow(SEL_COMMAND, CSelector::ID_COLORPANE, &CSelector::onCmdColorPane),
    fxMapRow(SEL_COMMAND, CSelector::ID_COLORPICK, &CSelector::onCmdColorPick),
};

// The custom wells' colours before the settings have their say.
constexpr FXColor kCustomColours[FXColorSelector::kCustomWells] = {
    0xFFFFFFFF, 0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFF0000, 0xFF00FFFF, 0xFFFFFF00,
    0xFFFF00FF, 0xFF000080, 0xFF008000, 0xFF800000, 0xFF008080, 0xFF800080, 0xFF808000, 0xFF808000,
    0xFFFF00FF, 0xFF000080, 0xFF008000, 0xFF800000, 0xFF008080, 0xFF800080, 0xFF808000, 0xFF808000,
};

constexpr int32_t kSelectorPad = 4;
constexpr int32_t kSelectorSpacing = 4;
constexpr int32_t kButtonPadX = 20;
constexpr int32_t kButtonPadY = 2;
constexpr int32_t kPagePad = 10;
constexpr int32_t kPageHSpacing = 5;
constexpr int32_t kPageVSpacing = 8;
constexpr int32_t kTabPadX = 6;
constexpr int32_t kPickerWidth = 56;
constexpr int32_t kPickerHeight = 32;
constexpr int32_t kMainWellWidth = 64;
constexpr int32_t kDialSide = 104;
constexpr int32_t kBarWidth = 30;
constexpr int32_t kSliderHeight = 15;
constexpr int32_t kFieldColumns = 5;
constexpr int32_t kListRows = 6;
// The icons are PNGs whose transparent parts are alpha 0.
constexpr FXColor kIconTransparent = 0xFF000000;

constexpr uint32_t kPageOptions = FRAME_THICK_RAISED | LAYOUT_FILL_X | LAYOUT_FILL_Y;
constexpr uint32_t kRowLabelOptions = LAYOUT_FILL_ROW | LAYOUT_RIGHT | LAYOUT_CENTER_Y;
constexpr uint32_t kRowFieldOptions = JUSTIFY_RIGHT | FRAME_THICK_SUNKEN | LAYOUT_CENTER_Y | LAYOUT_FILL_ROW;
constexpr uint32_t kRowSliderOptions =
    SLIDER_INSIDE_BAR | LAYOUT_FILL_X | LAYOUT_FIX_HEIGHT | LAYOUT_CENTER_Y | LAYOUT_FILL_ROW | LAYOUT_FILL_COLUMN;

// Turns a null text into an empty string, so a missing message or colour name does no harm to the
// widgets built from it.
FXWString selector_text(const char16_t* text) { return FXWString(text ? text : u""); }

// Returns null when no built-in picture has that name. The widget is then built with a null icon,
// and the destructor skips it. Icons made here belong to the selector.
FXIcon* selector_icon(FXApp* app, const char* name) {
    const FXBuiltinPicture* picture = fxbuiltinpicture(name);
    if (!picture) return nullptr;
    return app->createPNGIcon(picture->data, picture->size, IMAGE_ALPHA, kIconTransparent);
}

// The settings key of custom well i: "wella" to "wellx".
FXWString custom_well_key(int32_t index) {
    char16_t key[] = u"wella";
    // Only the fifth character changes, so index 2 gives "wellc". The index must stay within the
    // custom wells, 0 to 23, to end at "wellx".
    key[4] = static_cast<char16_t>(u'a' + index);
    return FXWString(key);
}

}  // namespace

FX_CLASS_RECORD(FXColorSelector, FXPacker, kColorSelectorMap, std::size(kColorSelectorMap))

FXColorSelector::FXColorSelector(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options, int32_t x,
                                 int32_t y, int32_t w, int32_t h)
    : FXPacker(parent, options, x, y, w, h, kSelectorPad, kSelectorPad, kSelectorPad, kSelectorPad, kSelectorSpacing,
               kSelectorSpacing) {
    target_ = target;
    message_ = selector;
    // The target and message are in place before the children are built, and the base class is
    // complete by then, so the children can take this widget as parent and target.
    build();
}

// Order matters throughout, because the packer places children in the order they are made. The
// button row, the separator and the custom wells each take a band from the bottom, the button row
// lowest, and the main frame, made last, fills what is left.
void FXColorSelector::build() {
    FXApp* app = getApp();
    auto* buttons = new FXHorizontalFrame(this, uint32_t{PACK_UNIFORM_WIDTH} | LAYOUT_FILL_X | LAYOUT_SIDE_BOTTOM, 0, 0, 0, 0,
                                          kSelectorPad, kSelectorPad, kSelectorPad, kSelectorPad, kSelectorSpacing,
                                          kSelectorSpacing);
    // Both buttons pack to the right, so the one made first ends up at the far right with the
    // accept button to its left. Neither has a target yet; the owner sets them through
    // cancelButton() and acceptButton().
    cancel_ = new FXButton(buttons, selector_text(Processor::message_text(94)), nullptr, nullptr, 0,
                           FRAME_THICK_RAISED | LAYOUT_RIGHT, 0, 0, 0, 0, kButtonPadX, kButtonPadX, kButtonPadY,
                           kButtonPadY);
    accept_ = new FXButton(buttons, selector_text(Processor::message_text(127)), nullptr, nullptr, 0,
                           BUTTON_DEFAULT | FRAME_THICK_RAISED | LAYOUT_RIGHT, 0, 0, 0, 0, kButtonPadX, kButtonPadX,
                           kButtonPadY, kButtonPadY);
    new FXHorizontalSeparator(this, SEPARATOR_RIDGE | LAYOUT_FILL_X | LAYOUT_SIDE_BOTTOM, 0, 0, 0, 0, 1, 1, 0, 0);

    // The icons must be loaded before the picker and the tabs below, which take the pointers when
    // they are built.
    eyedrop_icon_ = selector_icon(app, "color_eyedrop.png");
    dial_icon_ = selector_icon(app, "color_tab_dial.png");
    rgb_icon_ = selector_icon(app, "color_tab_rgb.png");
    hsv_icon_ = selector_icon(app, "color_tab_hsv.png");
    cmy_icon_ = selector_icon(app, "color_tab_cmy.png");
    list_icon_ = selector_icon(app, "color_tab_list.png");

    auto* wells = new FXHorizontalFrame(this, LAYOUT_FILL_X | LAYOUT_SIDE_BOTTOM, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // Well i reports with ID_CUSTOM_FIRST + i, so a handler of the whole range can tell which well
    // spoke by subtracting the first id. There must be as many ids up to ID_CUSTOM_LAST as there
    // are wells.
    for (int32_t i = 0; i < kCustomWells; ++i)
        custom_[i] = new FXColorWell(wells, kCustomColours[i], this, ID_CUSTOM_FIRST + static_cast<uint32_t>(i),
                                     COLORWELL_NODIALOG | LAYOUT_CENTER_Y | LAYOUT_CENTER_X);

    auto* main = new FXHorizontalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, kSelectorPad, kSelectorPad,
                                       kSelectorPad, kSelectorPad, kSelectorSpacing, kSelectorSpacing);
    auto* side = new FXVerticalFrame(main, LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, kPagePad, 0, 0, 2);
    new FXPicker(side, FXWString(u"\tPick color"), eyedrop_icon_, this, ID_COLORPICK,
                 FRAME_THICK_RAISED | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT | LAYOUT_CENTER_X, 0, 0, kPickerWidth,
                 kPickerHeight, 0, 0, 0, 0);
    well_ = new FXColorWell(side, 0xFFFFFFFF, this, ID_WELL_CHANGED,
                            COLORWELL_NODIALOG | LAYOUT_FILL_Y | LAYOUT_FIX_WIDTH, 0, 0, kMainWellWidth, 0, 0, 0, 0,
                            0);

    // The tab book takes its children in pairs, a tab item and then its page, so each item must be
    // followed by exactly one page. The position of a pair is also what create() reads back as
    // "activecolorpane": moving a tab changes which page a stored number opens.
    panels_ = new FXTabBook(main, this, ID_COLORPANE, LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, kSelectorPad,
                            kSelectorPad, kSelectorPad, kSelectorPad);
    constexpr uint32_t kTabOptions = ICON_BEFORE_TEXT | FRAME_THICK_RAISED;
    new FXTabItem(panels_, selector_text(Processor::message_text(199)), dial_icon_, kTabOptions, 0, 0, 0, 0, kTabPadX,
                  kTabPadX, 0, 0);
    auto* dial_page = new FXHorizontalFrame(panels_, kPageOptions, 0, 0, 0, 0, kPagePad, kPagePad, kPagePad, kPagePad,
                                            kPageHSpacing, kPageVSpacing);
    // The fixed-size bits make the sizes passed to the wheel and the bar hold. Both are kDialSide
    // high, so they line up side by side.
    constexpr uint32_t kDialOptions = LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT | LAYOUT_CENTER_Y;
    wheel_ = new FXColorWheel(dial_page, this, ID_DIAL_WHEEL, kDialOptions, 0, 0, kDialSide, kDialSide);
    bar_ = new FXColorBar(dial_page, this, ID_COLOR_BAR, COLORBAR_VERTICAL | kDialOptions, 0, 0, kBarWidth, kDialSide);

    new FXTabItem(panels_, selector_text(Processor::message_text(203)), rgb_icon_, kTabOptions, 0, 0, 0, 0, kTabPadX,
                  kTabPadX, 0, 0);
    // Each call adds exactly one page to panels_, which completes the pair begun by the tab item
    // above it.
    buildSliderPage(0);
    new FXTabItem(panels_, selector_text(Processor::message_text(199)), hsv_icon_, kTabOptions, 0, 0, 0, 0, kTabPadX,
                  kTabPadX, 0, 0);
    buildSliderPage(1);
    new FXTabItem(panels_, selector_text(Processor::message_text(196)), cmy_icon_, kTabOptions, 0, 0, 0, 0, kTabPadX,
                  kTabPadX, 0, 0);
    buildSliderPage(2);

    new FXTabItem(panels_, selector_text(Processor::message_text(195)), list_icon_, kTabOptions, 0, 0, 0, 0, kTabPadX,
                  kTabPadX, 0, 0);
    auto* list_page = new FXHorizontalFrame(panels_, kPageOptions, 0, 0, 0, 0, kSelectorPad, kSelectorPad,
                                            kSelectorPad, kSelectorPad, kSelectorSpacing, kSelectorSpacing);
    auto* sunken = new FXHorizontalFrame(list_page, FRAME_THICK_SUNKEN | LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 0,
                                         0, 0, 0, kSelectorSpacing, kSelectorSpacing);
    list_ = new FXList(sunken, kListRows, this, ID_COLOR_LIST, LIST_BROWSESELECT | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    const FXNamedColor* table = fxcolortable();
    // Rows are added in table order, so row i of the list stands for entry i of the colour table.
    // kColorTableSize must not exceed the table's length.
    for (int32_t i = 0; i < kColorTableSize; ++i) list_->appendItem(selector_text(table[i].name));

    // The well was built white; this makes it show what rgba_ holds, so the well and the
    // components agree from the start.
    updateWell();
    accept_->setFocus();
}

// Builds one page of four rows, each a label, a text field and a slider: page 0 for RGB, 1 for HSV
// and any other for CMY. The matrix has three columns and takes children in order, so the three
// must be made in that order on every row. On page 1, row 2 gets the field ID_HSV_HUE_TEXT + 2 and
// the slider ID_HSV_HUE_SLIDER + 2, with a range of 0 to 1000.
void FXColorSelector::buildSliderPage(int32_t page) {
    auto* matrix = new FXMatrix(panels_, 3, MATRIX_BY_COLUMNS | kPageOptions, 0, 0, 0, 0, kPagePad, kPagePad,
                                kPagePad, kPagePad, kPageHSpacing, kPageVSpacing);
    FXWString labels[4];
    uint32_t first_slider = 0, first_field = 0;
    // The byte range suits RGB and CMY; the HSV case replaces all three entries.
    int32_t highs[3] = {255, 255, 255};
    switch (page) {
        case 0:
            labels[0] = selector_text(Processor::message_text(202));
            labels[1] = selector_text(Processor::message_text(198));
            labels[2] = selector_text(Processor::message_text(194));
            first_slider = ID_RGB_RED_SLIDER;
            first_field = ID_RGB_RED_TEXT;
            break;
        case 1:
            labels[0] = selector_text(Processor::message_text(200));
            labels[1] = selector_text(Processor::message_text(204));
            labels[2] = selector_text(Processor::message_text(205));
            first_slider = ID_HSV_HUE_SLIDER;
            first_field = ID_HSV_HUE_TEXT;
            // Hue goes to 360, the same limit FXColorBar::setHue() clamps to, while saturation and
            // value get 1000 steps for finer control than a byte gives.
            highs[0] = 360;
            highs[1] = highs[2] = 1000;
            break;
        default:
            labels[0] = selector_text(Processor::message_text(197));
            labels[1] = selector_text(Processor::message_text(201));
            labels[2] = selector_text(Processor::message_text(206));
            first_slider = ID_CMY_CYAN_SLIDER;
            first_field = ID_CMY_CYAN_TEXT;
            break;
    }
    // The last row is alpha on every page. Its ids are the same on all three, so one set of
    // handlers serves three sliders and three fields.
    labels[3] = selector_text(Processor::message_text(193));
    for (int32_t row = 0; row < 4; ++row) {
        const bool alpha = row == 3;
        auto* label = new FXLabel(matrix, labels[row], nullptr, kRowLabelOptions, 0, 0, 0, 0, 2, 2, 2, 2);
        // Only the alpha label gets a target, so that its SEL_UPDATE reaches onUpdAlphaLabel();
        // the other labels never change after this.
        if (alpha) {
            label->setTarget(this);
            label->setSelector(ID_ALPHA_LABEL);
        }
        const uint32_t offset = static_cast<uint32_t>(row);
        fields_[page][row] = new FXTextField(matrix, kFieldColumns, this, alpha ? ID_ALPHA_TEXT : first_field + offset,
                                             kRowFieldOptions, 0, 0, 0, 0, 2, 2, 0, 0);
        FXSlider* slider = new FXSlider(matrix, this, alpha ? ID_ALPHA_SLIDER : first_slider + offset,
                                        kRowSliderOptions, 0, 0, 0, kSliderHeight);
        slider->setRange(0, alpha ? 255 : highs[row]);
        // The controls are kept by page and row, the order in which save() and load() walk them.
        sliders_[page][row] = slider;
    }
}

// Deletes only the icons, which the selector made through the application. An icon whose picture
// was not found is null and is skipped, as is the whole step when there is no application.
FXColorSelector::~FXColorSelector() {
    FXApp* app = getApp();
    for (FXIcon* icon : {eyedrop_icon_, dial_icon_, rgb_icon_, hsv_icon_, cmy_icon_, list_icon_})
        if (icon && app) app->deleteImage(icon);
}

// The stream holds no names or tags written here, so load() must read the same members in exactly
// this order. A new member has to be added at the same place in both.
void FXColorSelector::save(FXStream& store) const {
    FXPacker::save(store);
    store.saveObject(panels_);
    store.saveObject(well_);
    store.saveObject(list_);
    store.saveObject(accept_);
    store.saveObject(cancel_);
    for (const FXIcon* icon : {eyedrop_icon_, dial_icon_, rgb_icon_, hsv_icon_, cmy_icon_, list_icon_})
        store.saveObject(icon);
    store.saveObject(wheel_);
    store.saveObject(bar_);
    // The slider goes before the field on every row, page by page: 3 pages of 4 rows make 24
    // objects.
    for (int32_t page = 0; page < 3; ++page)
        for (int32_t row = 0; row < 4; ++row) {
            store.saveObject(sliders_[page][row]);
            store.saveObject(fields_[page][row]);
        }
    for (const FXColorWell* well : custom_) store.saveObject(well);
    // The components are stored beside the widgets, because the well holds only bytes and the
    // floats could not be restored from it in full.
    store.save32(rgba_, sizeof rgba_);
    store.save32(hsva_, sizeof hsva_);
}

void FXColorSelector::load(FXStream& store) {
    FXPacker::load(store);
    store.loadObject(panels_);
    store.loadObject(well_);
    store.loadObject(list_);
    store.loadObject(accept_);
    store.loadObject(cancel_);
    // The addresses of the members are listed, not their values, so that loadObject() can set each
    // pointer.
    for (FXIcon** icon : {&eyedrop_icon_, &dial_icon_, &rgb_icon_, &hsv_icon_, &cmy_icon_, &list_icon_})
        store.loadObject(*icon);
    store.loadObject(wheel_);
    store.loadObject(bar_);
    for (int32_t page = 0; page < 3; ++page)
        for (int32_t row = 0; row < 4; ++row) {
            store.loadObject(sliders_[page][row]);
            store.loadObject(fields_[page][row]);
        }
    for (FXColorWell*& well : custom_) store.loadObject(well);
    store.load32(rgba_, sizeof rgba_);
    store.load32(hsva_, sizeof hsva_);
}

// The colours and the open tab come from the settings only here, not in the constructor. Without a
// registry the built-in colours and the current tab stay.
void FXColorSelector::create() {
    FXPacker::create();
    FXRegistry* registry = getApp()->getRegistry();
    if (!registry) return;
    const FXWString section(u"SETTINGS");
    // The well's present colour is passed as the fallback, so a key absent from the settings
    // leaves that well as build() made it.
    for (int32_t i = 0; i < kCustomWells; ++i)
        custom_[i]->setRGBA(registry->readColorEntry(section, custom_well_key(i), custom_[i]->getRGBA()));
    // The first tab opens when nothing is stored. Passing false asks for no notification, so
    // restoring the tab is not taken for a choice by the user.
    panels_->setCurrent(registry->readIntEntry(section, FXWString(u"activecolorpane"), 0), false);
}

// The colour.

namespace {

constexpr float kByteScale = 1.0f / 255.0f;

// A component as a byte; what lies outside 0..1 is clamped first.
uint32_t selector_byte(float component) {
    // Written as a negated test so that a NaN also ends up as 0; converting one to an integer
    // would be undefined. Between the limits the fraction is cut off: 0.5 * 255 = 127.5 gives 127.
    if (!(component > 0.0f)) return 0;
    if (component >= 1.0f) return 255;
    return static_cast<uint32_t>(component * 255.0f);
}

}  // namespace

// Packs rgba_ into the well, red in the lowest byte and alpha in the highest: components 1, 0.5, 0
// and 1 give 0xFF007FFF. hsva_ is not read, so rgba_ must be up to date first.
void FXColorSelector::updateWell() {
    well_->setRGBA(selector_byte(rgba_[0]) | selector_byte(rgba_[1]) << 8 | selector_byte(rgba_[2]) << 16 |
                   selector_byte(rgba_[3]) << 24);
}

void FXColorSelector::takeColour(FXColor colour) {
    // Component i sits in bits 8 * i to 8 * i + 7, so 0xFF0000FF gives red 1, green 0, blue 0 and
    // alpha 1. The HSV line below turns that into hue 0, saturation 1 and value 1.
    for (int32_t i = 0; i < 4; ++i) rgba_[i] = static_cast<float>((colour >> (8 * i)) & 0xFF) * kByteScale;
    fxrgb_to_hsv(&hsva_[0], &hsva_[1], &hsva_[2], rgba_[0], rgba_[1], rgba_[2]);
    // Alpha has no part in the conversion and must be copied by hand to keep both sets in step.
    hsva_[3] = rgba_[3];
}

// Forces the alpha byte to full only in opaque-only mode: 0x400000FF becomes 0xFF0000FF there and
// is returned unchanged otherwise.
FXColor FXColorSelector::opaqueIfAsked(FXColor colour) const {
    return isOpaqueOnly() ? colour | 0xFF000000u : colour;
}

void FXColorSelector::setRGBA(FXColor colour) {
    // Stopping here also spares hsva_: a grey carries no hue, so working it out again from the
    // same colour could lose the hue chosen before.
    if (colour == well_->getRGBA()) return;
    takeColour(colour);
    // The well gets the colour as it came, not one packed again from the floats. No message goes
    // to the target.
    well_->setRGBA(colour);
}

// The well is where the current colour is read from, so code that changes rgba_ must also call
// updateWell() or set the well itself.
FXColor FXColorSelector::getRGBA() const { return well_->getRGBA(); }

bool FXColorSelector::isOpaqueOnly() const { return well_->isOpaqueOnly(); }

// The well turns opaque on its own, so the components follow it here.
void FXColorSelector::setOpaqueOnly(bool opaque) {
    // Leaving the mode only lifts the limit; an alpha already raised to full stays there.
    if (!opaque) {
        well_->setOpaqueOnly(false);
        return;
    }
    // The colour is worked out first and set piece by piece, not through setRGBA(): once the well
    // has turned opaque it already equals this colour, and setRGBA() would return early with the
    // old alpha still in rgba_ and hsva_. From 0x800000FF both alphas must go from about 0.5 to 1.
    const FXColor colour = well_->getRGBA() | 0xFF000000u;
    well_->setOpaqueOnly(true);
    takeColour(colour);
    well_->setRGBA(colour);
}
