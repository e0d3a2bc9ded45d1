#pragma once
// One DHCP client's connection turned into its report: the bytes, in
// whatever pieces they come, become the report's complete lines, up to a
// size bound. Only the program's own user or root may connect, but any
// process of theirs may send anything: nothing here trusts the bytes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace filesys {

// The complete lines of one report, in the order they came.
using ReportLines = std::vector<std::string>;

class ReportReader {
public:
    // A real report is a few short lines; this lies far above any of them
    // and keeps a peer that never stops from growing the program.
    static constexpr std::size_t kMaxReportBytes = 64 * 1024;

    explicit ReportReader(std::size_t max_bytes = kMaxReportBytes) : max_bytes_(max_bytes) {}

    // Takes the connection's next bytes. False once the report has grown
    // over its bound: it is refused whole, and nothing more is kept.
    bool take(std::string_view bytes);
    bool refused() const { return refused_; }
    // Bytes taken so far, over the bound included.
    std::size_t size() const { return received_; }
    std::size_t max_bytes() const { return max_bytes_; }
    // The report's lines, each without its newline; a last line without
    // one is not part of it. Empty for a refused report.
    ReportLines finish();

private:
    std::size_t max_bytes_;
    std::size_t received_ = 0;
    bool refused_ = false;
    std::string partial_;  // the line not yet ended
    ReportLines lines_;
};

}  // namespace filesys
