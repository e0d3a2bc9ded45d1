// The bytes of one DHCP client's connection as the handler reads them: cut
// into pieces as reads may return them, made into the report's lines within
// the size bound, then into the report's keys and values. The first byte
// picks the pieces' size (its low seven bits, plus one) and, with its high
// bit, a small bound that short inputs can pass. The lines must be exactly
// the input's newline-ended lines, and a report is refused exactly when it
// is over its bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "filesys/report_reader.h"
#include "filesys/samba_browser.h"

namespace {

constexpr std::size_t kSmallBound = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = (data[0] & 0x7F) + 1u;
    const std::size_t bound = (data[0] & 0x80) != 0 ? kSmallBound : filesys::ReportReader::kMaxReportBytes;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    filesys::ReportReader reader(bound);
    for (std::size_t at = 0; at < bytes.size(); at += piece) reader.take(bytes.substr(at, piece));
    const bool refused = reader.refused();
    if (refused != (bytes.size() > bound) || reader.size() != bytes.size()) __builtin_trap();
    const filesys::ReportLines lines = reader.finish();

    std::string joined;
    for (const std::string& line : lines) {
        if (line.find('\n') != std::string::npos) __builtin_trap();
        joined += line;
        joined += '\n';
    }
    const std::size_t last_newline = bytes.rfind('\n');
    const std::string_view expected =
        refused || last_newline == std::string_view::npos ? std::string_view() : bytes.substr(0, last_newline + 1);
    if (joined != expected) __builtin_trap();

    const filesys::DhcpReport report = filesys::SambaBrowser::parse_dhcp_report(lines);
    if (report.size() > lines.size()) __builtin_trap();
    for (const auto& [key, value] : report)
        if (key.find('=') != std::string::npos) __builtin_trap();
    return 0;
}
