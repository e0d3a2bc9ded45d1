#pragma once
// A wizard choose page on a host frame that covers the shell, built and
// left the way the wizard dialog does it, for the gallery's page scenes.
#include <cstdint>
#include <functional>

class FXObject;
class FXPacker;
class FXShell;
class FXQWizardBaseItem;
class FXQWizardChoosePage;

namespace scenehost {

struct HostedPage {
    FXPacker* host = nullptr;
    FXQWizardChoosePage* page = nullptr;
};

// Builds the page over `chain`, its notices to `target`; `built` sees the
// page's widgets before they are created (when `created`) and shown.
void OpenPage(HostedPage& hosted, FXShell* shell, FXQWizardBaseItem* chain, FXObject* target, int32_t id,
              uint32_t flags, bool created, const std::function<void()>& built = nullptr);
// Leaves and destroys the page, then deletes it and its host.
void LeavePage(HostedPage& hosted);

}  // namespace scenehost
