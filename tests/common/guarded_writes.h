#pragma once
// A test's own writes to a disk it made, through the disk layer. Every write
// to a device or image file passes the layer's gate only where a write
// action's guard found no other user: this is such an action over the whole
// disk, for the thread that makes it (and the workers of that action).
#include "diskaccess/device_use.h"

namespace wipertest {

class GuardedWrites {
public:
    explicit GuardedWrites(const stddisk* disk) { guarded_ = !scope_.guard(disk, 0, 0); }
    GuardedWrites(const GuardedWrites&) = delete;
    GuardedWrites& operator=(const GuardedWrites&) = delete;

    // Whether the look found the disk free (a test's own disk should be).
    bool ok() const { return guarded_; }

private:
    da_device_use_scope scope_;
    bool guarded_ = false;
};

}  // namespace wipertest
