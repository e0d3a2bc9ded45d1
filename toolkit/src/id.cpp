#include "toolkit/id.h"

FX_ABSTRACT_CLASS_RECORD(FXId, FXObject, nullptr, 0)

void FXId::create() {}

void FXId::detach() {}

void FXId::destroy() {}
