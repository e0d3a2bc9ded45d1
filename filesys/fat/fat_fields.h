#pragma once
// The FAT table handlers; their fields are little-endian (runtime/le_bytes.h).
#include <cstdint>
#include <memory>

#include "filesys/fat/fat_driver.h"
#include "runtime/le_bytes.h"

// The handler for 12-, 16- or 32-bit entries.
std::unique_ptr<FATDriver::FATHandler> make_fat_handler(FATDriver& driver, unsigned bits);
