#include "diskaccess/wipe_log.h"

void wipe_log::append(wipe_log_record record) {
    records_.push_back(std::make_shared<wipe_log_record>(std::move(record)));
}

wipe_log_record* wipe_log::last() {
    return records_.empty() ? nullptr : records_.back().get();
}

wipe_log& the_wipe_log() {
    static wipe_log log;
    return log;
}
