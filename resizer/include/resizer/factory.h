#pragma once
// The processor factory: one creator per file-system index, filled once at
// start-up and only read afterwards.
#include "resizer/partition_records.h"

namespace resizer {

class FSProcessor;

using ProcessorCreator = FSProcessor* (*)();

// Registers the creator of a file-system index (0..8); a later call for the
// same index replaces it.
void RegisterProcessor(int index, ProcessorCreator creator);
// Empties the table (for tests that register their own processors).
void ClearProcessorRegistry();
bool IsProcessorRegistered(int index);

// A new processor of the index; InvalidFileSystem for an unknown index.
FSProcessor* CreateProcessor(int index);

// Creates, places and opens (ReadSuperblock) a processor of the index for the
// partition of src. An ErrorInSuperblock leaves carrying the processor's index.
FSProcessor* OpenProcessor(const PartitionParameters* src, int index);

// Tries the hint first (when not 0), then indices 1..8 in order; a foreign
// file system moves on, any other failure ends the search. Nothing fits: raw
// sectors with hint 0, "Invalid format" otherwise.
FSProcessor* DetectProcessor(const PartitionParameters* src, int hint);

}  // namespace resizer
