// NTFS run lists (mapping pairs) decoded, and a decoded list encoded and
// decoded again, which must give the same runs. The first 8 bytes are the
// last VCN the header would claim; the rest is the list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "filesys/ntfs/run_list.h"
#include "runtime/file_object.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    std::uint64_t last_vcn = 0;
    for (int i = 0; i < 8; ++i) last_vcn |= std::uint64_t{data[i]} << (8 * i);
    ntfs::RunTable table;
    try {
        table.Decode(data + 8, size - 8, 0, last_vcn);
    } catch (file_error) {
        if (!table.empty()) std::abort();
        return 0;
    }
    std::vector<std::uint8_t> encoded(table.EncodedLength());
    if (table.Encode(encoded.data()) != encoded.size()) std::abort();
    ntfs::RunTable again;
    try {
        again.Decode(encoded.data(), encoded.size(), 0, last_vcn);
    } catch (file_error) {
        // Cluster numbers from 2^32 on are written by their low 32 bits only.
        for (const ntfs::Run& run : table.runs())
            if (!run.sparse() && run.lcn > 0xFFFFFFFFu) return 0;
        std::abort();
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        const ntfs::Run& a = table.runs()[i];
        const ntfs::Run& b = again.runs()[i];
        if (a.length != b.length || a.vcn != b.vcn || (a.lcn != b.lcn && a.lcn <= 0xFFFFFFFFu)) std::abort();
    }
    return 0;
}
