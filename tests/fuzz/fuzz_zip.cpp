// A zip archive (the resource archive beside the program) read through the
// file object model: the central directory, then every member read to its
// end, where the CRC is checked.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/memory_file.h"
#include "runtime/zip_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    memory_file container(std::vector<std::uint8_t>(data, data + size));
    zip_file archive(&container);
    if (archive.failed()) return 0;
    std::unique_ptr<i_dir::iterator> it(archive.iterate());
    if (!it) return 0;
    // A member may claim gigabytes: read no more than a few per input.
    std::size_t budget = 4u << 20;
    for (int members = 0; !it->failed() && members < 64; it->next(), ++members) {
        std::unique_ptr<si_file> member(archive.open_file(it.get()));
        if (!member) continue;
        std::uint8_t buffer[4096];
        std::size_t done = 0;
        do {
            member->read(buffer, sizeof buffer, done);
            budget -= done < budget ? done : budget;
        } while (done == sizeof buffer && budget > 0);
        std::unique_ptr<si_file> by_name(archive.open_file(it->name()));
    }
    return 0;
}
