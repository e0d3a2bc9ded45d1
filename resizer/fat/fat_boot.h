#pragma once
// Boot-sector templates of the FAT writers.
#include <cstdint>

namespace resizer {

// A loader's boot sector and, on FAT32 for some loaders, its second code
// sector (null when it has none).
struct BootTemplate {
    const std::uint8_t* sector;
    const std::uint8_t* second;
};

// The template of a FAT type and loader kind; its sector is null when no
// template exists.
const BootTemplate& FindBootTemplate(bool fat32, int kind);

// Whether CopyTemplate has a template for the kind.
bool HasBootTemplate(bool fat32, int kind);

// Copies the template of a kind into a 512-byte buffer: the recovery console
// gets the NT loader's code naming its own file; a kind without a template
// is the "unknown OS" internal error of the type.
void CopyTemplate(std::uint8_t* sector, bool fat32, int kind);

}  // namespace resizer
