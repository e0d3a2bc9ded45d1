#pragma once
// The gallery's scenes: each builds its widgets inside a shell that covers
// the screen. A widget change brings its scene file and a row in the list.
#include <span>

class FXApp;
class FXComposite;

namespace gallery {

struct Scene {
    const char* name;
    void (*build)(FXComposite* shell);
    // Runs once the shell is shown and has the focus: opens popups (and
    // dialogs, whose modal loops the events then reach). Desktop scenes
    // get none.
    void (*shown)(FXComposite* shell) = nullptr;
    // Runs before the shell is deleted: deletes the windows the scene made
    // outside it.
    void (*teardown)() = nullptr;
    // Scenes of the bare desktop have no covering shell: this makes their
    // windows instead of build.
    void (*build_desktop)(FXApp* app) = nullptr;
};

std::span<const Scene> Scenes();
const Scene* FindScene(const char* name);

void BuildFrames(FXComposite* shell);
void BuildLayout(FXComposite* shell);
void BuildScroll(FXComposite* shell);
void BuildButtons(FXComposite* shell);
void BuildChecks(FXComposite* shell);
void BuildMenu(FXComposite* shell);
void ShowMenu(FXComposite* shell);
void BuildTextField(FXComposite* shell);
void ShowTextField(FXComposite* shell);
void BuildSpinner(FXComposite* shell);
void BuildText(FXComposite* shell);
void ShowText(FXComposite* shell);
void BuildMenubar(FXComposite* shell);
void ShowMenubar(FXComposite* shell);
void BuildToolbar(FXComposite* shell);
void BuildMDI(FXComposite* shell);
void ShowMDI(FXComposite* shell);
void BuildList(FXComposite* shell);
void BuildHeader(FXComposite* shell);
void ShowHeader(FXComposite* shell);
void BuildStatus(FXComposite* shell);
void ShowStatus(FXComposite* shell);
void TearDownStatus();
void BuildProgress(FXComposite* shell);
void BuildCombo(FXComposite* shell);
void ShowCombo(FXComposite* shell);
void BuildColorWell(FXComposite* shell);
void ShowColorWell(FXComposite* shell);
void BuildSlider(FXComposite* shell);
void BuildTree(FXComposite* shell);
void BuildTabs(FXComposite* shell);
void BuildColorParts(FXComposite* shell);
void BuildColorPick(FXApp* app);
void TearDownColorPick();
void BuildColorDialog(FXApp* app);
void TearDownColorDialog();
void BuildEditor(FXApp* app);
void TearDownEditor();
void ShowInput(FXComposite* shell);
void ShowSearch(FXComposite* shell);
void ShowReplace(FXComposite* shell);
void BuildDesktop(FXApp* app);
void BuildDialog(FXApp* app);
void TearDownDialog();

}  // namespace gallery
