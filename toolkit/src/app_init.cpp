// The application's start-up and shut-down: the toolkit's command-line
// options, the registry, the resources' create and destroy steps, and the
// application's own commands.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/app.h"
#include "toolkit/app_options.h"
#include "toolkit/diagnostics.h"
#include "toolkit/registry.h"
#include "toolkit/stream.h"
#include "toolkit/theme.h"

// Starts the application, ends it on command and streams its settings. The order in init matters:
// toolkit options come off the command line first, so a bad one ends the process before the screen
// opens; then the registry is created and read, and readSettings runs last. Quitting goes through
// exit to stop, which marks the running loops as done and returns to the caller.
void FXApp::init(int& argc, char** argv) {
    // Only the character category follows the environment; the C library's number formatting is
    // not changed by this call.
    std::setlocale(LC_CTYPE, "");
    const FXAppOptions options = TakeAppOptions(argc, argv);
    switch (options.problem) {
        case FXAppOptionProblem::kNone: break;
        case FXAppOptionProblem::kMissingValue:
            fxwarn("%s:init: missing argument for %s.\n", getClassName(), options.option.c_str());
            std::exit(1);
        case FXAppOptionProblem::kBadTraceLevel:
            fxwarn("%s::init: expected trace level number.\n", getClassName());
            std::exit(1);
        case FXAppOptionProblem::kBadMaxColors:
            fxwarn("%s::init: expected number of colors > 2.\n", getClassName());
            std::exit(1);
    }
    if (options.have_trace_level) fxtracelevel.store(static_cast<uint32_t>(options.trace_level));
    if (!openScreen()) std::exit(1);
    registry_.reset(createRegistry());
    registry_->readAll();
    readSettings(options.have_max_colors, options.max_colors);
}

// init hands the result to registry_, which owns it from then on.
FXRegistry* FXApp::createRegistry() { return new FXRegistry(app_name_, vendor_name_); }

bool FXApp::hasAppString() const { return false; }

void FXApp::exit(int32_t code) { stop(code); }

long FXApp::onCmdQuit(FXObject*, FXSelector, void*) {
    exit(0);
    return 1;
}

// The field order is the stream format: load must read the same 18 values in the same order, so a
// field added here has to be added there too.
void FXApp::save(FXStream& store) const {
    FXObject::save(store);
    store.save(click_speed_).save(anim_speed_).save(scroll_speed_).save(blink_speed_).save(menu_pause_);
    store.save(tooltip_pause_).save(tooltip_time_).save(drag_delta_);
    store.save(border_color_).save(base_color_).save(hilite_color_).save(shadow_color_).save(back_color_);
    store.save(fore_color_).save(selfore_color_).save(selback_color_).save(tipfore_color_).save(tipback_color_);
}

// The highlight and shadow colours are taken as stored, not derived again from the base colour.
void FXApp::load(FXStream& store) {
    FXObject::load(store);
    store.load(click_speed_).load(anim_speed_).load(scroll_speed_).load(blink_speed_).load(menu_pause_);
    store.load(tooltip_pause_).load(tooltip_time_).load(drag_delta_);
    store.load(border_color_).load(base_color_).load(hilite_color_).load(shadow_color_).load(back_color_);
    store.load(fore_color_).load(selfore_color_).load(selback_color_).load(tipfore_color_).load(tipback_color_);
}

uint32_t FXApp::haltMachine() { return 0; }
uint32_t FXApp::haltMachineNow() { return 0; }
bool FXApp::screenQuery() const { return false; }
bool FXApp::screenQuery3() const { return false; }
