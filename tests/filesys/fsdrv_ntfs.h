#pragma once
// fsdrv's NTFS commands: the volume's facts and the record-level commands.
// They throw file_error values, as the driver does.
#include <string>
#include <vector>

namespace ntfs {
class NTFSDriver;
}

namespace fsdrv {

// The lines of `info` for an NTFS volume.
void PrintNtfsInfo(ntfs::NTFSDriver& driver);
// True when the command and its argument count are an NTFS record command.
bool IsNtfsRecordCommand(const std::string& command, std::size_t arguments);
// Runs one; false for a malformed argument (a usage error).
bool RunNtfsRecordCommand(ntfs::NTFSDriver& driver, const std::string& command, const std::vector<std::string>& args);
// UTF-8 of UTF-16 text, and back (false for malformed UTF-8).
std::string ToUtf8(std::u16string_view text);
bool FromUtf8(const std::string& text, std::u16string* out);

}  // namespace fsdrv
