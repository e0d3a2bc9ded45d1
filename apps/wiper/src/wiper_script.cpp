#include "wiper_script.h"

#include <string>

#include "appframe/message_box.h"
#include "appframe/text_view.h"
#include "disktools/da_graph_view.h"
#include "toolkit/message_types.h"
#include "widgets/dialog_box.h"
#include "widgets/events_replay.h"
#include "widgets/window_dump.h"
#include "wiper_application.h"
#include "wiper_wizard.h"

namespace {

WiperApplication* g_script_app = nullptr;

bool script_busy() {
    return FXQuorvelApp::runningWorkers() > 0 || (g_script_app && g_script_app->libraryBusy());
}

bool script_text_view_reader(const FXWindow* window, FXWString* text) {
    auto* view = dynamic_cast<const FXQTextView*>(window);
    if (!view) return false;
    *text = windowdump::StripMarkup(view->getText());
    return true;
}

void script_page_line(const FXWindow* window, int32_t, int32_t, std::string* out) {
    if (const auto* wizard = dynamic_cast<const FXWiperWizard*>(window))
        *out += "page " + std::to_string(wizard->getCurrentId()) + "\n";
}

// Nobody will answer what is left open: a question is cancelled, any
// other modal window is hidden with its loop ended.
void script_close_innermost(WiperApplication& app) {
    if (script_busy()) return;
    auto* window = dynamic_cast<FXWindow*>(app.getModalWindow());
    if (!window) return;
    if (dynamic_cast<FXQMessageBox*>(window)) {
        window->dispatchMessage(window, fxsel(SEL_COMMAND, FXDialogBox::ID_CANCEL), nullptr);
        return;
    }
    window->hide();
    app.stopInnerModal(0);
}

}  // namespace

bool WiperScript::Read(const std::string& path, std::vector<eventsfile::Event>* events, std::string* error) {
    return eventsfile::ReadEventsFile(path, events, error);
}

WiperScript::WiperScript(WiperApplication& app, const std::vector<eventsfile::Event>& events) {
    g_script_app = &app;
    windowdump::AddTextReader(&script_text_view_reader);
    windowdump::AddLinesWriter(&script_page_line);
    windowdump::AddLinesWriter(&FXQDaGraphView::dumpBoxes);
    eventsreplay::SetBusyProbe(&script_busy);
    replay_ = std::make_unique<eventsreplay::Replay>(app, events, eventsreplay::KeycodeSink{},
                                                     eventsreplay::EndAction{}, eventsreplay::Clock::kReal);
    replay_->setPageProbe([&app] { return app.getWizard() ? app.getWizard()->getCurrentId() : -1; });
    replay_->setAfterEnd([&app] { script_close_innermost(app); });
    // "command ID" is the wizard's command, as its window menu sends it.
    replay_->setCommandSink([&app](int32_t id) {
        if (FXWiperWizard* wizard = app.getWizard())
            wizard->dispatchMessage(nullptr, fxsel(SEL_COMMAND, static_cast<uint32_t>(id)), nullptr);
    });
}

WiperScript::~WiperScript() {
    replay_.reset();
    eventsreplay::SetBusyProbe(nullptr);
    g_script_app = nullptr;
}

void WiperScript::finish() { replay_->run(); }
