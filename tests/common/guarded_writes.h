#pragma once
// A test's own writes to a disk it made, through the disk layer. Every write
// to a device or image file passes the layer's gate only where a write
// action's guard found no other user: this is such an action over the whole
// disk, for the thread that makes it (and the workers of that action).
#include "diskaccess/device_use.h"

#include <string>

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

// A test's image file or device as a disk whose writes are the test's own
// action: guarded whole for as long as the disk lives (made and dropped in
// the order of the thread's other scopes, as locals are).
template <class Disk>
class Guarded : public Disk {
public:
    Guarded(const std::string& path, bool skip_removable, bool* success)
        : Disk(path, skip_removable, success), writes_(this) {}

private:
    GuardedWrites writes_;
};

}  // namespace wipertest
