#pragma once
// Small texts of the operation framework: the trace call, volume labels in
// both directions, drive letters and short descriptions of holders, and the
// names of file systems and partition types.
#include "diskaccess/object_texts.h"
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

// The current holder's label.
std::int32_t LabelText(Processor::String& out);
// Issues DA_LABEL for the current holder with the text in its file system's
// form; nothing when the file system takes no label.
void SetLabelText(const Processor::String& text);

// The drive letter ('A' to 'Z') of the holder with this identity, else 0.
char16_t DriveLetter(std::uint32_t identity);
// "C:" for a holder with a letter, else "<disk>-<number>". Always true.
bool DescribeObject(Processor::String& out, std::uint32_t identity);

// "0x" and the type in hex, with its name in parentheses when it has one.
void TypeText(Processor::String& out, std::uint8_t type);
// The file system of a partition as text, with its type when the two do not
// suit each other.
void FileSystemText(Processor::String& out, std::uint8_t type, std::int32_t fs_index);

}  // namespace DaProcessor
