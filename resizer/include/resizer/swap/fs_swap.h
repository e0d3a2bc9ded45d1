#pragma once
// Linux swap areas: both header versions are read; a format, a resize or a
// copy writes a fresh version-1 header (one 4096-byte page at the start).
// A swap area holds nothing that outlives a boot, so a resize or a copy is a
// format that keeps the area's identifier and label; the bad-page list is
// not carried over.
#include <cstdint>

#include "resizer/processor.h"

namespace resizer {

inline constexpr std::uint32_t kSwapPageBytes = 4096;
// Most pages a new swap area gets.
inline constexpr std::uint64_t kSwapMaxPages = 0xFFFFFF;
// Most bad pages a version-1 header may list.
inline constexpr std::uint32_t kSwapMaxBadPages = 637;

class LinuxSwapProcessor : public FSProcessor {
public:
    LinuxSwapProcessor();

    int GetType() const override { return kFsSwap; }
    void ReadSuperblock() override;
    void ReadControlStructures(bool, bool, const PartitionParameters*) override {}
    void CalculateParameters(const PartitionOptions* opts, FSProcessor* source) override;
    // Any source: a new header in this layout.
    void Resize(FSProcessor*) override { Format(); }
    void Format() override;
    // Copies the header page to the same place of the raw target.
    void StreamOut(FSProcessor* rawTarget, Processor::Mutex* lock) override;

    // Header version read (0 or 1).
    int version = 1;
};

// Registers the Linux swap processor in the factory (index 8).
void RegisterLinuxSwapProcessor();

}  // namespace resizer
