#include "diskviews/da_browser_codes.h"

#include "diskaccess/front.h"

namespace disktools {

bool BrowserEditing() {
    // The edit read answers the open edit's kind, never 0 while one is open.
    return da_get_value(DA_EDIT_KIND) != 0;
}

BrowserFrame::BrowserFrame(std::initializer_list<uint32_t> codes) {
    da_command(DA_PUSH_SETTING, DA_SETTINGS_MARK);
    if (da_get_value(DA_IMAGE_COMPUTER)) da_command(DA_PUSH_SETTING, DA_IMAGE_INDEX);
    da_command(DA_PUSH_SETTING, DA_PARTITION);
    da_command(DA_PUSH_SETTING, DA_ENUM_DISK);
    da_command(DA_PUSH_SETTING, DA_DISK);
    da_command(DA_PUSH_SETTING, DA_COMPUTER);
    for (uint32_t code : codes) da_command(DA_PUSH_SETTING, code);
}

BrowserFrame::~BrowserFrame() { da_command(DA_POP_SETTING, DA_SETTINGS_MARK); }

}  // namespace disktools
