/*
 * Runs an editor window over a range of a disk's sectors, starting in hex view, and returns the
 * code that execute() gives.
 */
#include "diskeditor/range_viewer.h"

#include "diskeditor/window.h"

namespace {

// The editor window of de_view_range: the hex view first.
class RangeViewerWindow : public fx_de_window {
public:
    using fx_de_window::fx_de_window;
    bool startsInHexView() override { return true; }
};

}  // namespace

std::int32_t de_view_range(FXWindow* owner, da_value disk_handle, std::uint64_t first_sector,
                           std::uint64_t sector_count, std::int32_t height) {
    auto* editor = new RangeViewerWindow(owner, disk_handle, first_sector, sector_count, first_sector, 0,
                                         fx_de_window::kAllDecorations, 0, 0, 0, height);
    const std::int32_t code = editor->execute(PLACEMENT_SCREEN);
    // The window belongs to this function, which deletes it once the code is taken.
    delete editor;
    return code;
}
