#pragma once
// Queues the wipes of a disk browser's checked items in the disk library's
// command log: one algorithm wipe per checked disk, partition or free area,
// then, by the finishing mode, a command on each wiped partition. A checked
// disk loses its table in the model and is wiped whole; what lies on it is
// wiped with it and gets no command of its own. Nothing touches a disk
// until the log is committed. The library's selection and logging mode are
// the same afterwards.
#include <cstdint>
#include <vector>

#include "diskaccess/da_types.h"
#include "toolkit/wstring.h"

class FXQDaBrowser;
class WAlgorithm;

enum : uint32_t {
    WIPE_MODE_PLAIN = 0,          // a wiped disk loses its partitions first
    WIPE_MODE_DELETE = 1,         // each wiped partition is deleted afterwards
    WIPE_MODE_FORMAT = 2,         // each wiped partition gets its file system again
};

struct WipeQueueResult {
    uint32_t queued = 0;    // wipe operations now in the log
    uint32_t left_out = 0;  // checked objects that could not be queued
    // Those objects as the user knows them ("partition 2 of disk 1"), in
    // the order they were checked, one entry each.
    std::vector<FXWString> left_out_names;
    // Wiped partitions whose finishing command (format or delete) the
    // library refused, by holder identity, and by name as above with the
    // reason. Their wipes stay queued, and so do the refused commands,
    // which the run would fail: the caller takes the queueing back and
    // queues again with these identities in `unfinished`.
    std::vector<da_value> step_refused;
    std::vector<FXWString> step_refused_names;
};

// The queued operations stay in the library's registry until their log
// entries go. An item whose object the library no longer has where the
// item says is left out, and so is an operation the log did not take (it
// is deleted again). Either way the caller is told which, so that the user
// hears of it before anything is written; so is a finishing command the
// library refuses. The wiped partitions named in `unfinished` (holder
// identities) get no finishing command.
WipeQueueResult wiper_queue_wipe(FXQDaBrowser* browser, WAlgorithm* algorithm, uint32_t mode,
                                 const std::vector<da_value>& unfinished = {});
