// The small scene of appgallery.
#include "scene_small.h"

#include <cstdio>
#include <vector>

#include "appframe/gradient_frame.h"
#include "appframe/icon_animation.h"
#include "toolkit/app.h"
#include "toolkit/image.h"
#include "toolkit/layout_hints.h"
#include "toolkit/shell.h"
#include "widgets/packer.h"
#include "widgets/root_desktop.h"
#include "widgets/vertical_frame.h"

namespace smallscene {
namespace {

FXShell* g_small_shell = nullptr;
// Borrowed pointers: the animations are children of the column and are deleted with the shell.
std::vector<FXQIconAnimation*> g_animations;

// A strip of square frames of 16 pixels, each a stripe of its own colour.
FXImage* small_strip(FXApp& app, int32_t width) {
    // The image makes and owns its buffer: the strip outlives this call.
    auto* image = new FXImage(&app, nullptr, IMAGE_OWNED | IMAGE_KEEP | IMAGE_ALPHA, width, 16);
    uint8_t* pixels = image->getData();
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // A strip of 96 pixels has frames 0 to 5, whose first byte runs from 0 to 200 and
            // third from 255 down to 55. The bytes stay in range up to frame 6, a strip of 112
            // pixels.
            const int32_t frame = x / 16;
            p[0] = static_cast<uint8_t>(40 * frame);
            p[1] = static_cast<uint8_t>(y < 8 ? 200 : 60);
            p[2] = static_cast<uint8_t>(255 - 40 * frame);
            p[3] = 255;
        }
    return image;
}

}  // namespace

bool Build(FXApp& app, const gallerydriver::Options& options) {
    FXRootMDIClient::of(&app);
    // Leaves 20 pixels free on each side: an 800 wide screen gives a shell of 760.
    g_small_shell = new FXShell(&app, 0, 20, 20, options.width - 40, options.height - 40);
    auto* column = new FXVerticalFrame(g_small_shell, 0xc00, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8);
    for (int32_t width : {100, 400}) {
        auto* frame = new FXQGradientFrame(column, FXQGradientFrame::GRADIENT_CHILD_LOOKUP | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, width, 32, 4, 4, 4, 4, 4, 4);
        frame->setColor(0xFFA05446);
        frame->setBackColor(0xFFD78778);
    }
    // A count of 0 names no number of frames, and Report shows what the animation made of it. The
    // second strip asks for three frames although six squares are painted; the third holds a
    // single square.
    const struct {
        int32_t width;
        int32_t frames;
    } strips[] = {{96, 0}, {96, 3}, {16, 0}};
    for (const auto& strip : strips) {
        auto* animation = new FXQIconAnimation(column, FXQIconAnimation::ANIMATION_OWNS_IMAGE);
        animation->show();
        // The animation owns the strip through its option, so the scene keeps no pointer and does
        // not delete it.
        animation->setImage(small_strip(app, strip.width), strip.frames);
        g_animations.push_back(animation);
    }
    g_small_shell->create();
    g_small_shell->show();
    // A plain shell does not place its child.
    column->position(0, 0, g_small_shell->getWidth(), g_small_shell->getHeight());
    column->layout();
    return true;
}

void Report() {
    for (FXQIconAnimation* animation : g_animations)
        std::printf("animation %d %d %d %d\n", animation->getFrameCount(), animation->getFrameWidth(),
                    animation->isRunning() ? 1 : 0, animation->timerPending() ? 1 : 0);
}

void TearDown() {
    // Emptied before the shell is deleted, because the pointers in it end with the shell. A later
    // Report then prints nothing.
    g_animations.clear();
    delete g_small_shell;
    g_small_shell = nullptr;
}

}  // namespace smallscene
