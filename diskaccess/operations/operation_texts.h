#pragma once
// Small texts of the operation framework: the trace call, volume labels in
// both directions, drive letters and short descriptions of holders, and the
// names of file systems and partition types.
#include "runtime/number_format.h"
#include "runtime/string.h"

#include <cstdint>

// Traces `text` at the level with the facility and number; with arguments
// the text is a message pattern formatted with them first.
void trace_message(std::int32_t level, std::uint32_t facility, std::uint32_t number, std::uint32_t extra,
                   const char16_t* text, const Processor::FormatValue* arguments, std::int32_t count);
// The same with one integer ({0}) and one string ({1}).
void trace_message(std::int32_t level, std::uint32_t facility, std::uint32_t number, std::uint32_t extra,
                   const char16_t* text, std::int32_t value, const Processor::String& string);

namespace DaProcessor {

// The label of a file system as text. A null label reads DA_LABEL of the
// current holder, an index below 0 its DA_FS_INDEX. Trailing blanks,
// control characters and NULs are dropped. Copies at most `capacity` units
// (a NUL follows when there is room) and returns the label's length.
std::int32_t GetLabelText(char16_t* buffer, std::int32_t capacity, const std::uint8_t* label = nullptr,
                          std::int32_t fs_index = -1);
// The current holder's label.
std::int32_t LabelText(Processor::String& out);
// Issues DA_LABEL for the current holder with the text in its file system's
// form; nothing when the file system takes no label.
void SetLabelText(const Processor::String& text);

// The drive letter ('A' to 'Z') of the holder with this identity, else 0.
char16_t DriveLetter(std::uint32_t identity);
// "C:" for a holder with a letter, else "<disk>-<number>". Always true.
bool DescribeObject(Processor::String& out, std::uint32_t identity);

// The catalogue name of a file system by index (variant 12 names index 6
// FAT12).
Processor::String FileSystemName(std::int32_t index, std::int32_t variant);

// The name of a partition type; for a type without a name "Unknown(hex)"
// in the catalogue's words. Copies at most `capacity` units (a NUL follows
// when there is room) and returns the name's length.
std::int32_t GetPartitionTypeName(char16_t* buffer, std::int32_t capacity, std::uint8_t type);
std::int32_t PartitionTypeName(Processor::String& out, std::uint8_t type);
// "0x" and the type in hex, with its name in parentheses when it has one.
void TypeText(Processor::String& out, std::uint8_t type);
// The file system of a partition as text, with its type when the two do not
// suit each other.
void FileSystemText(Processor::String& out, std::uint8_t type, std::int32_t fs_index);

}  // namespace DaProcessor
