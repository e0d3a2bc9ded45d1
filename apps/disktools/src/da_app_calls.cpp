/*
 * Keeps the front's error and cancel flag across GUI-side commands, and fits 64-bit progress into
 * 32-bit bars.
 */
#include "da_app_calls.h"

#include "diskaccess/cancel.h"
#include "diskaccess/front.h"

namespace disktools {

FrontStateKeeper::FrontStateKeeper() : error_(da_get_value(DA_ERROR)), cancel_(da_cancel_requested()) {}

FrontStateKeeper::~FrontStateKeeper() {
    da_command(DA_ERROR, error_);
    // Last: setting the cancel flag touches nothing else.
    if (cancel_) da_command(DA_CANCEL, 1);
}

// Halving both keeps the ratio: value 2^32 of total 2^33 becomes 2^30 of 2^31. A value above the
// total is capped.
void ScaleForBar(uint64_t value, uint64_t total, uint32_t* scaled_value, uint32_t* scaled_total) {
    while (total > UINT32_MAX) {
        total >>= 1;
        value >>= 1;
    }
    *scaled_total = static_cast<uint32_t>(total);
    *scaled_value = static_cast<uint32_t>(value > total ? total : value);
}

}  // namespace disktools
