#pragma once
// HPFS volumes are only recognised: their size, serial number, label and
// bad-sector count are reported, and every other operation is refused, so
// the caller treats such a partition as opaque data.
#include "resizer/processor.h"

namespace resizer {

class HPFSProcessor : public FSProcessor {
public:
    int GetType() const override { return kFsHpfs; }
    void ReadSuperblock() override;
    // Refused: "Unsupported filesystem".
    void ReadControlStructures(bool lenient, bool deep, const PartitionParameters* known) override;
    // Refused: "Format impossible".
    void CalculateParameters(const PartitionOptions* opts, FSProcessor* source) override;
    // Never reached through a calculation: internal errors.
    void Resize(FSProcessor* source) override;
    void Format() override;
    void StreamOut(FSProcessor* rawTarget, Processor::Mutex* lock) override;
};

// Registers the HPFS processor in the factory (index 5).
void RegisterHPFSProcessor();

}  // namespace resizer
