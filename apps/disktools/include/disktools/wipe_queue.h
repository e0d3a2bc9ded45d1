#pragma once
// Queues the wipes of a disk browser's checked items in the disk library's
// command log: one algorithm wipe per checked disk, partition or free area
// (a holder whose disk is checked too is wiped with the disk), then, by the
// finishing mode, a command on each wiped partition. Nothing touches a disk
// until the log is committed. The library's selection and logging mode are
// the same afterwards.
#include <cstdint>

class FXQDaBrowser;
class WAlgorithm;

enum : uint32_t {
    WIPE_MODE_PLAIN = 0,          // a wiped disk loses its partitions first
    WIPE_MODE_DELETE = 1,         // each wiped partition is deleted afterwards
    WIPE_MODE_FORMAT = 2,         // each wiped partition gets its file system again
};

// The operations stay in the library's registry. An item whose object the
// library no longer has where the item says is left out.
void wiper_queue_wipe(FXQDaBrowser* browser, WAlgorithm* algorithm, uint32_t mode);
