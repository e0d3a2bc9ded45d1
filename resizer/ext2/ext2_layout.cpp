// Layout of a new ext2/ext3 file system, and the copy into it.
#include "ext2_bytes.h"
#include "resizer/ext2/fs_ext2.h"

namespace resizer {

using namespace ext2fs;

void Ext2fsProcessor::CalculateParameters(const PartitionOptions*, FSProcessor*) { Raise(msg::FormatImpossible); }

void Ext2fsProcessor::Format() { Raise(msg::FormatImpossible); }

// Copying into a new layout is not available: refuse before writing.
void Ext2fsProcessor::Resize(FSProcessor*) { Raise(msg::ResizeImpossible); }

}  // namespace resizer
