/*
 * Asks the theme for the mark's size and for hover repainting, falling back to 13 pixels and no
 * repaint when there is no theme.
 */
#include "check_marks.h"

#include "toolkit/app.h"
#include "toolkit/theme.h"

namespace checkmarks {

int32_t MarkSize(FXApp* app, int32_t kind) {
    FXTheme* theme = app ? app->getTheme() : nullptr;
    int32_t size = kDefaultSize;
    if (theme && theme->getCheckSize(size, kind)) return size;
    return kDefaultSize;
}

bool WantsHoverRepaint(FXApp* app) {
    FXTheme* theme = app ? app->getTheme() : nullptr;
    return theme && theme->wantsHoverRepaint(nullptr);
}

}  // namespace checkmarks
