/*
 * Keeps the table of scenes, which callers can walk whole or search by name. Both ways hand out
 * views of the same constant rows, so nothing is copied or freed and the results stay valid for
 * the whole run.
 */
#include "gallery_scenes.h"

#include <cstring>

namespace gallery {
namespace {

// Fields go by position: name, build, shown, teardown, build_desktop. A nullptr holds the place of
// a skipped field, and those left off the end default to null. The last four rows share one
// builder and teardown and differ in what they show.
constexpr Scene kScenes[] = {
    {"frames", &BuildFrames},
    {"layout", &BuildLayout},
    {"scroll", &BuildScroll},
    {"buttons", &BuildButtons},
    {"checks", &BuildChecks},
    {"menu", &BuildMenu, &ShowMenu},
    {"textfield", &BuildTextField, &ShowTextField},
    {"spinner", &BuildSpinner},
    {"text", &BuildText, &ShowText},
    {"menubar", &BuildMenubar, &ShowMenubar},
    {"toolbar", &BuildToolbar},
    {"mdi", &BuildMDI, &ShowMDI},
    {"list", &BuildList},
    {"header", &BuildHeader, &ShowHeader},
    {"status", &BuildStatus, &ShowStatus, &TearDownStatus},
    {"progress", &BuildProgress},
    {"combo", &BuildCombo, &ShowCombo},
    {"colorwell", &BuildColorWell, &ShowColorWell},
    {"slider", &BuildSlider},
    {"tree", &BuildTree},
    {"desktop", nullptr, nullptr, nullptr, &BuildDesktop},
    {"dialog", nullptr, nullptr, &TearDownDialog, &BuildDialog},
    {"tabs", &BuildTabs},
    {"colorparts", &BuildColorParts},
    {"colorpick", nullptr, nullptr, &TearDownColorPick, &BuildColorPick},
    {"colordialog", nullptr, nullptr, &TearDownColorDialog, &BuildColorDialog},
    {"editor", nullptr, nullptr, &TearDownEditor, &BuildEditor},
    {"input", nullptr, &ShowInput, &TearDownEditor, &BuildEditor},
    {"search", nullptr, &ShowSearch, &TearDownEditor, &BuildEditor},
    {"replace", nullptr, &ShowReplace, &TearDownEditor, &BuildEditor},
};

}  // namespace

std::span<const Scene> Scenes() { return kScenes; }

// The match is exact, case included; an unknown name gives null.
const Scene* FindScene(const char* name) {
    for (const Scene& scene : kScenes)
        if (std::strcmp(scene.name, name) == 0) return &scene;
    return nullptr;
}

}  // namespace gallery
