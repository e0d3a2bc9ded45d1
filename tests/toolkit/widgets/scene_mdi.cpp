// The MDI scene: a client over the whole shell with a normal child holding
// a label, a minimised child at the bottom, and the active child on top
// with a title too long for its bar, shortened with "...".
#include "gallery_scenes.h"
#include "toolkit/composite.h"
#include "widgets/label.h"
#include "widgets/mdi_child.h"
#include "widgets/mdi_client.h"
#include "widgets/mdi_menu.h"

namespace gallery {
namespace {

FXMDIClient* g_client = nullptr;
FXMDIChild* g_active = nullptr;

}  // namespace

void BuildMDI(FXComposite* shell) {
    const int32_t w = shell->getWidth(), h = shell->getHeight();
    auto* client = new FXMDIClient(shell, 0, 0, 0, w, h);
    auto* menu = new FXMDIMenu(shell, client);
    auto* normal = new FXMDIChild(client, FXWString(u"Disk 0"), nullptr, menu, 0, 20, 20, w / 2, h / 2);
    new FXLabel(normal, FXWString(u"Western Digital, 500 GB"));
    auto* minimised = new FXMDIChild(client, FXWString(u"Partition 2"), nullptr, menu, 0, 20, h - 40, 200, 120);
    minimised->minimize();
    g_active = new FXMDIChild(client,
                              FXWString(u"Wipe of disk 1, partition 3 (NTFS, 120 GB) with seven passes and a verify"),
                              nullptr, menu, 0, w / 3, h / 4, w / 2, h / 2);
    new FXLabel(g_active, FXWString(u"Seven passes, then a verify pass"));
    g_client = client;
}

void ShowMDI(FXComposite*) {
    g_client->setActiveChild(g_active);
    g_active->setFocus();
}

}  // namespace gallery
