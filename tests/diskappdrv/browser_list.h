#pragma once
// diskappdrv list: the disk browser's tree in walk order, one line an item.
#include <string>
#include <vector>

namespace diskappdrv {

// "item N KIND DISK PARTITION FIRST COUNT TYPE FS FREE" for the computer,
// each disk and its holders (extended containers left out), N from 1.
std::vector<std::string> BrowserListLines();

}  // namespace diskappdrv
