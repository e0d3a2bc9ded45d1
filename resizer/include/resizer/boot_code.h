#pragma once
// The boot loaders the FAT and NTFS writers put on a volume, assembled at
// build time from the sources beside the processors. Each image holds the
// loader's code and texts with zeros where the writer puts the volume's
// parameter block (FAT12/16 bytes 11-61, FAT32 11-89, NTFS 11-83).
#include <cstddef>
#include <cstdint>

namespace resizer {

struct BootCodeImage {
    const std::uint8_t* bytes;
    std::size_t size;
};

namespace bootcode {

// FAT12/16 boot sectors (512 bytes) by loader kind: IO.SYS, NTLDR,
// ZRXDOS.SYS and STRTMGR.SYS.
extern const BootCodeImage kFat16Dos;
extern const BootCodeImage kFat16Nt;
extern const BootCodeImage kFat16ZrxDos;
extern const BootCodeImage kFat16BootManager;

// FAT32: IO.SYS and NTLDR each with a second code sector (1024 bytes: the
// boot sector, then the sector the writer puts at reserved sector 2 or 12),
// ZRXDOS.SYS and STRTMGR.SYS in one sector.
extern const BootCodeImage kFat32Dos;
extern const BootCodeImage kFat32Nt;
extern const BootCodeImage kFat32ZrxDos;
extern const BootCodeImage kFat32BootManager;

// The NTFS boot area's first 3284 bytes: the loader of NTLDR.
extern const BootCodeImage kNtfs;

}  // namespace bootcode

}  // namespace resizer
