// Where a top window goes: the placement codes, the placement record the
// frame keeps, and the placement kept under the window's registry section.
#include <algorithm>

#include "toolkit/app.h"
#include "toolkit/registry.h"
#include "toolkit/root_window.h"
#include "widgets/top_host.h"
#include "widgets/top_window.h"

namespace {

// Turns a placement code or a kept record into the window's actual rectangle. place works from a
// code, centring or shifting the window and fitting its frame to the screen. setPlacement works
// from a record that also holds the state, and puts it off in placement_ while the window is
// hidden; loadFromRegistry fills that same record, which showPlaced applies at the first show
// ahead of any code. In the other direction, saveToRegistry writes what getPlacement reports.
constexpr int32_t kPlaceMargin = 10;
// How far a window moved to the pointer reaches beyond it, so that the pointer lands inside the
// window and not on its edge.
constexpr int32_t kPlacePointerInside = 20;

// The rule of placement 2: a window off the left or top edge comes in by the
// margin, one over the right or bottom edge goes back inside by it.
void place_inside(int32_t& x, int32_t& y, int32_t w, int32_t h, int32_t screen_w, int32_t screen_h) {
    if (x < 0) x = kPlaceMargin;
    if (y < 0) y = kPlaceMargin;
    // On a screen 800 wide, a window 300 wide at x 600 would reach 900; it goes to 800 - 300 - 10
    // = 490.
    if (x + w > screen_w) x = screen_w - w - kPlaceMargin;
    if (y + h > screen_h) y = screen_h - h - kPlaceMargin;
}

}  // namespace

// A frame larger than the screen would hold buttons nobody can reach: the
// window shrinks until its frame fits, and the frame starts at the edge.
void FXTopWindow::fitFrameToScreen(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t screen_w,
                                   int32_t screen_h) {
    // A trial rectangle shows what the frame adds: if 300 by 200 comes back as 308 by 230, frame_w
    // is 8, frame_h is 30 and one side border is 4.
    FXRect frame(0, 0, w, h);
    addFrameSize(frame);
    const int32_t frame_w = frame.w - w, frame_h = frame.h - h;
    const int32_t side = frame_w / 2;
    if (w + frame_w > screen_w) {
        w = std::max(screen_w - frame_w, 1);
        x = side;
    }
    if (h + frame_h > screen_h) {
        h = std::max(screen_h - frame_h, 1);
        // x and y place the content, so the frame's top lies above them. With the numbers 30 and 4
        // this gives 26, which puts the frame at 0 when its bottom border is as thick as a side.
        y = frame_h - side;
    }
}

// Hides the windows in the order given, one at a time, until the frame is no higher than the
// screen, so the most dispensable belongs first. After each one the window takes its new default
// size and the frame is measured again; null and hidden entries are skipped.
void FXTopWindow::leaveOutUntilItFits(std::initializer_list<FXWindow*> optional) {
    FXWindow* root = app_ ? app_->getRootWindow() : nullptr;
    if (!root) return;
    for (FXWindow* window : optional) {
        FXRect frame(0, 0, width_, height_);
        addFrameSize(frame);
        if (frame.h <= root->getHeight()) return;
        if (!window || !window->shown()) continue;
        window->hide();
        const int32_t width = getDefaultWidth();
        resize(width, getDefaultHeight(width));
    }
}

void FXTopWindow::place(uint32_t placement) {
    FXWindow* root = app_ ? app_->getRootWindow() : nullptr;
    if (!root) return;
    const int32_t rw = root->getWidth(), rh = root->getHeight();
    int32_t x = x_, y = y_, w = width_, h = height_;
    // Centres on the owner's shell, or on the screen without an owner.
    auto centre_on_owner = [&] {
        // An owner whose shell is missing or is the root itself is used directly. For an owner 400
        // wide at screen x 100, a window of 200 goes to 100 + (400 - 200) / 2 = 200.
        FXWindow* over = owner_ ? owner_->getShell() : nullptr;
        if (!over || over == root) over = owner_ ? owner_ : root;
        FXPoint origin{0, 0};
        if (over != root) over->localToRoot(origin);
        x = origin.x + (over->getWidth() - w) / 2;
        y = origin.y + (over->getHeight() - h) / 2;
    };
    switch (placement) {
        case PLACEMENT_VISIBLE:
            place_inside(x, y, w, h, rw, rh);
            break;
        case PLACEMENT_CURSOR: {
            const FXPoint at = rootPosition();
            int32_t cx = 0, cy = 0;
            uint32_t buttons = 0;
            root->getCursorPosition(cx, cy, buttons);
            // A window already under the pointer stays where it is, though a position of 0, 0 does
            // not count as one. Otherwise it is centred and then shifted only if the pointer is
            // outside: 200 wide at x 300 with the pointer at 700 moves to 700 - 200 + 20 = 520.
            if ((at.x != 0 || at.y != 0) && at.x <= cx && cx < at.x + w && at.y <= cy && cy < at.y + h) {
                x = at.x;
                y = at.y;
            } else {
                centre_on_owner();
                if (cx < x)
                    x = cx - kPlacePointerInside;
                else if (cx >= x + w)
                    x = cx - w + kPlacePointerInside;
                if (cy < y)
                    y = cy - kPlacePointerInside;
                else if (cy >= y + h)
                    y = cy - h + kPlacePointerInside;
            }
            place_inside(x, y, w, h, rw, rh);
            break;
        }
        case PLACEMENT_OWNER:
            centre_on_owner();
            place_inside(x, y, w, h, rw, rh);
            break;
        case PLACEMENT_SCREEN:
            x = (rw - w) / 2;
            y = (rh - h) / 2;
            break;
        case PLACEMENT_MAXIMIZED:
            x = y = 0;
            w = rw;
            h = rh;
            break;
        default:
            break;
    }
    // This tests the numeric order of the codes, so a new code numbered between these two would be
    // fitted as well.
    if (placement >= PLACEMENT_VISIBLE && placement <= PLACEMENT_SCREEN) fitFrameToScreen(x, y, w, h, rw, rh);
    position(x, y, w, h);
}

void FXTopWindow::getPlacement(FXPlacement& placement) {
    if (!host_) {
        placement = FXPlacement{TOP_STATE_NORMAL, x_, y_, width_, height_};
        return;
    }
    // The normal rectangle is reported even while the frame is maximized or minimized, so a saved
    // placement keeps a size to restore to.
    const FXRect normal = host_->getNormalRect();
    placement.x = normal.x;
    placement.y = normal.y;
    placement.width = normal.w;
    placement.height = normal.h;
    placement.state = host_->isTopMaximized() ? TOP_STATE_MAXIMIZED
                      : host_->isMinimized()  ? TOP_STATE_MINIMIZED
                                              : TOP_STATE_NORMAL;
}

// A placement from the settings may come from a larger screen (the boot
// medium moved to another machine): its frame is limited to this screen
// and kept inside it, so that it can always be reached and moved.
void FXTopWindow::setPlacement(const FXPlacement& placement, bool apply) {
    // A hidden window only remembers the record; showPlaced passes it back with apply set,
    // provided its state is not TOP_STATE_NONE.
    if (!shown() && !apply) {
        placement_ = placement;
        return;
    }
    if (!host_) return;
    FXPlacement kept = placement;
    if (FXWindow* root = app_ ? app_->getRootWindow() : nullptr) {
        const int32_t rw = root->getWidth(), rh = root->getHeight();
        // The size is cut first because place_inside reckons with it. A width of 1600 at x 200 on
        // a screen of 1024 becomes 1024, place_inside then gives x = -10, and the maximum below
        // brings it to 0.
        kept.width = std::min(kept.width, rw);
        kept.height = std::min(kept.height, rh);
        place_inside(kept.x, kept.y, kept.width, kept.height, rw, rh);
        kept.x = std::max(kept.x, 0);
        kept.y = std::max(kept.y, 0);
    }
    if (kept.state == TOP_STATE_MAXIMIZED)
        host_->maximize(false);
    else if (kept.state == TOP_STATE_MINIMIZED)
        host_->minimize(false);
    else
        host_->position(kept.x, kept.y, kept.width, kept.height);
    // Set after the state change, so that restoring leads back to the kept rectangle whatever
    // maximize, minimize or position left there.
    host_->setNormalRect(FXRect(kept.x, kept.y, kept.width, kept.height));
    // The record places the frame, while x_ and y_ stand for the content, so they are read back
    // from the surface.
    const FXPoint at = rootPosition();
    x_ = at.x;
    y_ = at.y;
    if (apply) FXComposite::show();
}

void FXTopWindow::saveToRegistry() {
    const FXWString* section = getRegistrySection();
    FXRegistry* registry = app_ ? app_->getRegistry() : nullptr;
    if (!section || !registry) return;
    FXPlacement placement;
    getPlacement(placement);
    // loadFromRegistry reads these same entry names; a name changed in one place must change in
    // the other.
    registry->writeIntEntry(*section, FXWString(u"Xnormal"), placement.x);
    registry->writeIntEntry(*section, FXWString(u"Ynormal"), placement.y);
    registry->writeIntEntry(*section, FXWString(u"Widthnormal"), placement.width);
    registry->writeIntEntry(*section, FXWString(u"Heightnormal"), placement.height);
    // A minimized window is kept as normal, so it opens again next time; a maximized one keeps its
    // state.
    const int32_t state = placement.state == TOP_STATE_MINIMIZED ? TOP_STATE_NORMAL : placement.state;
    registry->writeIntEntry(*section, FXWString(u"TopState"), state);
}

// Moves nothing, only fills placement_. Missing numbers fall back to the current geometry, and a
// missing TopState gives TOP_STATE_NONE, which showPlaced takes as no kept placement. The result
// is 0 only for a window without a registry section.
int32_t FXTopWindow::loadFromRegistry() {
    const FXWString* section = getRegistrySection();
    if (!section) return 0;
    FXRegistry* registry = app_ ? app_->getRegistry() : nullptr;
    if (!registry) return 1;
    placement_.state = registry->readIntEntry(*section, FXWString(u"TopState"), TOP_STATE_NONE);
    placement_.x = registry->readIntEntry(*section, FXWString(u"Xnormal"), x_);
    placement_.y = registry->readIntEntry(*section, FXWString(u"Ynormal"), y_);
    placement_.width = registry->readIntEntry(*section, FXWString(u"Widthnormal"), width_);
    placement_.height = registry->readIntEntry(*section, FXWString(u"Heightnormal"), height_);
    return 1;
}
