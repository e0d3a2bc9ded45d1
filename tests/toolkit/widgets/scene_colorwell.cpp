// The colour-well scene: rows of 40 by 40 wells, each row with a label
// before it: "Opaque" red, navy and white; "Translucent" red at alpha 0x80,
// 0x40 and 0 (white over black); "Selection" a green well that owns the
// primary selection once the scene is shown, then a picker. The wells are
// watched as "w0" to "w6" in that order, their colours logged; the picker
// as "picker", its points logged.
#include <string>

#include "gallery_log.h"
#include "gallery_scenes.h"
#include "toolkit/composite.h"
#include "widgets/color_well.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/picker.h"
#include "widgets/vertical_frame.h"

namespace gallery {
namespace {

constexpr uint32_t kWellSize = LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;
constexpr uint32_t kWellId = 1;
constexpr int32_t kWellSide = 40;

FXColorWell* g_selection_well = nullptr;
int g_well_count = 0;

FXHorizontalFrame* WellRow(FXComposite* scene, const char16_t* caption) {
    auto* row = new FXHorizontalFrame(scene, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0);
    new FXLabel(row, FXWString(caption), nullptr, JUSTIFY_LEFT | kWellSize, 0, 0, 90, kWellSide);
    return row;
}

FXColorWell* Well(FXComposite* row, FXColor colour) {
    auto* well = new FXColorWell(row, colour, nullptr, kWellId, kWellSize, 0, 0, kWellSide, kWellSide);
    Watch(well, ("w" + std::to_string(g_well_count++)).c_str(), &ColourData);
    return well;
}

}  // namespace

void BuildColorWell(FXComposite* shell) {
    g_well_count = 0;
    auto* scene = new FXVerticalFrame(shell, kWellSize, 0, 0, shell->getWidth(), shell->getHeight(), 8, 8, 8, 8,
                                      0, 8);
    FXHorizontalFrame* opaque = WellRow(scene, u"Opaque");
    Well(opaque, 0xFF0000FF);
    Well(opaque, 0xFF800000);
    Well(opaque, 0xFFFFFFFF);
    FXHorizontalFrame* translucent = WellRow(scene, u"Translucent");
    Well(translucent, 0x800000FF);
    Well(translucent, 0x400000FF);
    Well(translucent, 0x000000FF);
    FXHorizontalFrame* selection = WellRow(scene, u"Selection");
    g_selection_well = Well(selection, 0xFF00C000);
    auto* picker = new FXPicker(selection, FXWString(u"Pick"), nullptr, nullptr, kWellId,
                                FRAME_THICK_RAISED | kWellSize, 0, 0, 60, kWellSide);
    Watch(picker, "picker", &PointData);
}

void ShowColorWell(FXComposite*) {
    if (!g_selection_well) return;
    const FXDragType types[] = {FXWindow::stringType, FXWindow::colorType};
    g_selection_well->acquireSelection(types, 2);
}

}  // namespace gallery
