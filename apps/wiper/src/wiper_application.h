// The wiper's application object.
#pragma once

#include "disktools/da_app.h"

class WiperApplication : public FXQDaApp {
public:
    WiperApplication();
};
