#pragma once
// diskappdrv list: the disk browser's tree in walk order, one line an item.
#include <memory>
#include <string>
#include <vector>

#include "diskviews/da_browser.h"

namespace diskappdrv {

struct BrowserListRelease {
    void operator()(FXQDaBrowser* browser) const { browser->Release(); }
};
using BrowserListRef = std::unique_ptr<FXQDaBrowser, BrowserListRelease>;

// "item N KIND DISK PARTITION FIRST COUNT TYPE FS FREE" for the computer,
// each disk and its holders (extended containers left out), N from 1.
std::vector<std::string> BrowserListLines();

}  // namespace diskappdrv
