// A choose page on a host frame, as the wizard dialog makes and leaves it.
#include "scene_hosted_page.h"

#include "appframe/wizard_page.h"
#include "toolkit/layout_hints.h"
#include "toolkit/message_types.h"
#include "toolkit/shell.h"
#include "widgets/packer.h"

namespace scenehost {

void OpenPage(HostedPage& hosted, FXShell* shell, FXQWizardBaseItem* chain, FXObject* target, int32_t id,
              uint32_t flags, bool created, const std::function<void()>& built) {
    // The shell places nothing: the host covers it by its own geometry.
    hosted.host = new FXPacker(shell, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, shell->getWidth(),
                               shell->getHeight(), 4, 4, 4, 4, 4, 4);
    hosted.page = new FXQWizardChoosePage;
    hosted.page->setRootItem(chain);
    FXQWizardPage::CreationRecord record{nullptr, id, hosted.host, target, FXQWizardPage::kMessageIdBase + id,
                                         flags,   0};
    hosted.page->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQWizardPage::ID_CREATE), &record);
    if (built) built();
    if (created) hosted.host->create();
    hosted.page->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQWizardPage::ID_SHOWN), nullptr);
    shell->recalc();
}

void LeavePage(HostedPage& hosted) {
    hosted.page->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQWizardPage::ID_LEAVING), nullptr);
    hosted.page->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQWizardPage::ID_DESTROYING), nullptr);
    delete hosted.host;
    hosted.host = nullptr;
    delete hosted.page;
    hosted.page = nullptr;
}

}  // namespace scenehost
