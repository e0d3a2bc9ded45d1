#pragma once
// Steps the in-process wizard tests take as the user or another program
// would: a table written behind the wiper's back, a disk or partition
// checked as a click checks it, the partition page answered.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "diskviews/da_browser.h"
#include "diskviews/da_browser_item.h"
#include "temp_dir.h"
#include "widgets/radio_button.h"
#include "wiper_wizard.h"

namespace wipertest {

// Writes a DOS table of sfdisk's `table` lines to the image, as another
// program would, with no word to the kernel. The command's status.
inline int WriteDosTable(const std::string& image, const char* table) {
    return run_command(std::string("printf 'label: dos\\n") + table +
                       "' | sfdisk -q --force --no-reread --no-tell-kernel " + image + " >/dev/null 2>&1");
}

// Disk `disk` (1 on, in the browser's order), or null.
inline std::unique_ptr<FXQBrowserItem> BrowserDisk(FXQDaBrowser* browser, int disk) {
    std::unique_ptr<FXQBrowserIterator> disks = browser->newChildIterator(nullptr);
    disks->first();
    for (int i = 1; i < disk && disks->isValid(); ++i) disks->next();
    if (!disks->isValid()) return nullptr;
    return std::unique_ptr<FXQBrowserItem>(disks->current()->clone());
}

// Disk `disk` checked whole, as a click checks it.
inline void CheckDisk(FXQDaBrowser* browser, int disk) {
    std::unique_ptr<FXQBrowserItem> item = BrowserDisk(browser, disk);
    ASSERT_TRUE(item);
    browser->markItem(LIST_CHECKED, item.get(), true, true);
}

// The partition at `first` on disk `disk`, loaded as the graph view shows
// it, checked as a click checks it.
inline void CheckPartition(FXQDaBrowser* browser, int disk, uint64_t first) {
    std::unique_ptr<FXQBrowserItem> parent = BrowserDisk(browser, disk);
    ASSERT_TRUE(parent);
    std::unique_ptr<FXQBrowserIterator> it = browser->newChildIterator(parent.get());
    for (it->first(); it->isValid(); it->next()) {
        std::unique_ptr<FXQBrowserItem> item(it->current()->clone());
        auto* holder = dynamic_cast<FXQDaHolder*>(item.get());
        if (!holder || holder->getKind() < FXQDaBrowserItem::KIND_PRIMARY || holder->firstSector() != first) continue;
        holder->load();
        browser->markItem(LIST_CHECKED, holder, true, true);
        return;
    }
    FAIL() << "no partition at " << first << " on disk " << disk;
}

// The shown radio button under `window` with this selector and a target.
inline FXRadioButton* FindRadio(FXWindow* window, uint32_t selector) {
    for (FXWindow* child = window->getFirst(); child; child = child->getNext()) {
        auto* radio = dynamic_cast<FXRadioButton*>(child);
        if (radio && radio->shown() && radio->getSelector() == selector && radio->getTarget()) return radio;
        if (FXRadioButton* found = FindRadio(child, selector)) return found;
    }
    return nullptr;
}

// On the partition page: wiped partitions left as they are (the first
// radio), chosen as a click chooses it.
inline void LeaveWipedPartitions(FXWiperWizard* wizard) {
    FXRadioButton* leave = FindRadio(wizard, 10000);
    ASSERT_TRUE(leave);
    leave->setCheck(1);
    leave->getTarget()->dispatchMessage(leave, fxsel(SEL_COMMAND, leave->getSelector()), reinterpret_cast<void*>(1));
}

}  // namespace wipertest
