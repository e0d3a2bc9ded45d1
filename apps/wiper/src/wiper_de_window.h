#pragma once
// The editor window the wiper's disk viewer opens: it starts in the hex
// view whatever the first sector holds.
#include "diskeditor/window.h"

class wiper_de_window : public fx_de_window {
public:
    using fx_de_window::fx_de_window;
    bool startsInHexView() override { return true; }
};
