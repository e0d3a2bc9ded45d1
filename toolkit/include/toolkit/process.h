#pragma once
// The process: sleeping and its id.
#include <cstdint>

// An interrupted sleep is not resumed.
void fxsleep(uint32_t microseconds);
int32_t fxprocessid();
