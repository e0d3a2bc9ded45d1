#include "toolkit/string_dict.h"

#include "toolkit/diagnostics.h"
#include "toolkit/memory.h"

FX_CLASS_RECORD(FXStringDict, FXDict, nullptr, 0)

// The base's destructor would release the copies through its own
// deleteData, which keeps them.
FXStringDict::~FXStringDict() { clear(); }

void* FXStringDict::createData(const void* text) {
    char16_t* copy = fxdupwtext(static_cast<const char16_t*>(text));
    if (!copy) fxfatal("FXStringDict::createData: out of memory.\n");
    return copy;
}

void FXStringDict::deleteData(void* text) {
    char16_t* copy = static_cast<char16_t*>(text);
    fxfree(&copy);
}
