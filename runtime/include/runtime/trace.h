#pragma once
// The trace log: diagnostic lines from every layer, one per message, written
// by default to standard output (levels up to 2) or standard error, and handed
// to every registered handler.
#include <cstdint>
#include <string>

class o_file;

namespace Processor {

// Levels in use: 1 and 2 informational, 3 warning, 4 error (5 as 4).
// The last two values are passed through unchanged (callers pass 0).
using TraceHandler = void (*)(int32_t level, uint32_t facility, uint32_t number, const char* text,
                              uint32_t extra1, uint32_t extra2);
using TraceHandlerW = void (*)(int32_t level, uint32_t facility, uint32_t number, const char16_t* text,
                               uint32_t extra1, uint32_t extra2);

// Below the threshold nothing happens. Otherwise the default writer and then
// every registered 8-bit handler get the message.
void trace(int32_t level, uint32_t facility, uint32_t number, const char* text, uint32_t extra1 = 0,
           uint32_t extra2 = 0);
// The default writer only at or above the threshold; registered UTF-16
// handlers get every message, whatever its level.
void trace_w(int32_t level, uint32_t facility, uint32_t number, const char16_t* text, uint32_t extra1 = 0,
             uint32_t extra2 = 0);

// The threshold starts at 2.
void set_trace_level(int32_t level);
int32_t get_trace_level();

// Each distinct handler is kept once.
void add_trace_handler(TraceHandler handler);
void remove_trace_handler(TraceHandler handler);
void add_trace_handler_w(TraceHandlerW handler);
void remove_trace_handler_w(TraceHandlerW handler);

// One trace line: level letter ("I", "W" for 3, "E" for 4 and 5), the code as
// eight upper-case hex digits, ":", the text and a line feed.
std::string trace_line(int32_t level, uint32_t facility, uint32_t number, const char* text);
std::u16string trace_line_w(int32_t level, uint32_t facility, uint32_t number, const char16_t* text);

// The default writers. The 8-bit one writes the line in one write and
// flushes; the UTF-16 one converts to the default code page first and writes
// nothing for an empty text.
void trace_write(int32_t level, uint32_t facility, uint32_t number, const char* text, uint32_t extra1 = 0,
                 uint32_t extra2 = 0);
void trace_write_w(int32_t level, uint32_t facility, uint32_t number, const char16_t* text, uint32_t extra1 = 0,
                   uint32_t extra2 = 0);

// Writes the line as UTF-16 (two bytes per unit, machine order) to a file; a
// short write leaves fe_disk_full in a file that had no error yet.
void trace_write_file(o_file& file, int32_t level, uint32_t facility, uint32_t number, const char16_t* text);

}  // namespace Processor
