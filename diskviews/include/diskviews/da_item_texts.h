#pragma once
// Text helpers of the disk items: partition types, file systems, disk
// interfaces and volume labels, worded from the message catalogue.
#include <cstdint>

#include "toolkit/wstring.h"

namespace disktools {

// The library's name of a partition type, or "Unknown(7F)" for one it does
// not know.
FXWString partitionTypeName(uint8_t type);
// "0x7" followed by " (NAME)".
FXWString partitionTypeNumberText(uint8_t type);
// What a partition of this type holding this file system is: the file
// system's name when the type suits it, else both.
FXWString partitionTypeText(uint8_t type, int32_t fsIndex);
// The name of a file system by index; variant 12 names index 6 FAT12.
FXWString fileSystemName(int32_t index, int32_t variant);
// The name of a disk interface code.
FXWString interfaceName(uint32_t code);
// "(0) secondary channel slave": where an IDE-style disk sits.
FXWString interfaceDetailText(uint32_t controller, uint32_t channel, uint32_t position);
// The type byte as "0BCh", "5h".
FXWString typeByteText(uint8_t type);
// The flag list of a holder: primary, active, hidden, comma-separated.
FXWString holderFlagsText(uint32_t kind, uint32_t flags);
// The current partition's volume label.
FXWString volumeLabelText();
// A sector count as a share of the whole in per cent, truncated; "<1" for
// 0 and for a whole of 0.
FXWString percentText(uint64_t part, uint64_t whole);
// Values read in the two views of the library (1 on disk, 0 pending):
// the letter alone when both agree, else "E -> -"; false when both are 0.
bool comparedLetters(char16_t onDisk, char16_t pending, FXWString& text);
// The on-disk text, " -> " and the pending one when they differ.
FXWString comparedTexts(const FXWString& onDisk, const FXWString& pending);

}  // namespace disktools
