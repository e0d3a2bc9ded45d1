#pragma once
// The runtime's little-endian field helpers and sector buffer, under the
// names the processors use.
#include "runtime/aligned_buffer.h"
#include "runtime/le_bytes.h"

namespace resizer {

using Processor::AlignedBuffer;
using Processor::Get16;
using Processor::Get32;
using Processor::Get64;
using Processor::Put16;
using Processor::Put32;
using Processor::Put64;

}  // namespace resizer
