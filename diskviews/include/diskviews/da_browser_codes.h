#pragma once
// The front codes the disk browser reads, under the browser's names. The
// library's own names differ where a number serves it more widely.
#include <cstdint>
#include <initializer_list>

#include "diskaccess/da_param.h"
#include "diskaccess/da_types.h"

namespace disktools {

// Non-zero for a primary partition.
constexpr uint32_t BROWSER_PRIMARY = DA_EDIT_PRIMARY;
// Non-zero for an extended-partition container (a listed table).
constexpr uint32_t BROWSER_IS_EXTENDED = DA_IS_TABLE;
// Non-zero for a hidden partition.
constexpr uint32_t BROWSER_HIDDEN = DA_HIDE;
// Free space that can take a new partition.
constexpr uint32_t BROWSER_SPACE_USABLE = DA_FREE_USABLE;
// Whether the free sectors of the file system are known.
constexpr uint32_t BROWSER_FREE_KNOWN = DA_FS_VALID;
// The partition's mark shown as an overlay.
constexpr uint32_t BROWSER_MARK = DA_MARK;
// 1 reads the holders as they stand on disk, 0 as pending operations leave them.
constexpr uint32_t BROWSER_VIEW_ON_DISK = DA_VIEW_ON_DISK;
constexpr uint32_t BROWSER_SCHEME_NUMBER = DA_NUMBER;
constexpr uint32_t BROWSER_HOLDER_DISK = DA_EDIT_DISK;
constexpr uint32_t BROWSER_EDIT_FIRST = DA_EDIT_RESULT_START;
constexpr uint32_t BROWSER_EDIT_COUNT = DA_EDIT_RESULT_SIZE;
constexpr uint32_t BROWSER_INTERFACE = DA_DISK_BUS_KIND;
constexpr uint32_t BROWSER_CONTROLLER = DA_DISK_HOST;
constexpr uint32_t BROWSER_CHANNEL = DA_DISK_BUS;
constexpr uint32_t BROWSER_POSITION = DA_DISK_TARGET;
constexpr uint32_t BROWSER_DISK_IDENT = DA_DISK_MODEL;
constexpr uint32_t BROWSER_BIOS_DRIVE = DA_DISK_BIOS_NUMBER;
constexpr uint32_t BROWSER_BIOS_KNOWN = DA_DISK_HAS_BIOS_NUMBER;

// The library keeps no disks of volumes: kinds 5 and 12 never arise.
inline bool BrowserVolumeDisk() { return false; }
// Whether a partition edit is open (the current holder is then the edited one).
bool BrowserEditing();

// Pushes a settings frame: the mark, the image index on an image computer,
// the selection (computer, disk, enumeration disk, partition), then each
// code given; pops back to the mark when it goes. The selection is pushed
// partition first: the stack restores in reverse, and selecting a computer
// or disk drops the current partition, so the partition must come back last.
class BrowserFrame {
public:
    BrowserFrame(std::initializer_list<uint32_t> codes);
    ~BrowserFrame();
    BrowserFrame(const BrowserFrame&) = delete;
    BrowserFrame& operator=(const BrowserFrame&) = delete;
};

}  // namespace disktools
