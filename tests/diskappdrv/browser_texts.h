#pragma once
// diskappdrv list: the texts of one item under its line.
#include <string>
#include <vector>

class FXQDaBrowser;
class FXQDaBrowserItem;

namespace diskappdrv {

// `display "TEXT"`, `status "TEXT"`, then `text TYPE "TEXT"` for every
// typed text the item has (types 0 to 20).
void AppendItemTexts(std::vector<std::string>& lines, FXQDaBrowser* browser, const FXQDaBrowserItem* item);

}  // namespace diskappdrv
