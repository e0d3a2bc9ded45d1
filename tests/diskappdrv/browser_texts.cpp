/*
 * Turns the texts of one browser item into quoted, escaped lines: two come from the browser, the
 * rest from the item itself, asked type by type.
 */
#include "browser_texts.h"

#include <string>

#include "diskviews/da_browser.h"
#include "diskviews/da_browser_item.h"
#include "widgets/window_dump.h"

namespace diskappdrv {

namespace {

std::string QuotedText(const FXWString& text) {
    std::string utf8;
    text.toUTF8String(utf8);
    return "\"" + windowdump::EscapeText(utf8) + "\"";
}

}  // namespace

void AppendItemTexts(std::vector<std::string>& lines, FXQDaBrowser* browser, const FXQDaBrowserItem* item) {
    lines.push_back("display " + QuotedText(browser->getText(item)));
    lines.push_back("status " + QuotedText(browser->getStatusText(item)));
    FXWString text;
    for (uint32_t type = 0; type <= 20; ++type)
        if (item->getText(type, text)) lines.push_back("text " + std::to_string(type) + " " + QuotedText(text));
}

}  // namespace diskappdrv
