#pragma once
// What the application behind a disk browser adds to a partition's text:
// the volume it carries. The browser asks its owner through this, so the
// views know nothing of the application.
#include "diskaccess/da_types.h"
#include "toolkit/wstring.h"

class FXQDaVolumeTexts {
public:
    // The holder's drive letter, with ':' when asked; empty without one.
    virtual FXWString volumeText(da_value holder, bool with_colon) = 0;

protected:
    ~FXQDaVolumeTexts() = default;
};
