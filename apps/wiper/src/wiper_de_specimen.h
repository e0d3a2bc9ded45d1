#pragma once
// What the wiper lets the disk editor do: look, never edit or write, and
// never act as the application's main window.
#include "diskeditor/host.h"

class wiper_de_specimen : public de_specimen {
public:
    bool may_edit() override { return false; }
    bool is_main_window() override { return false; }
};

// The one capability object the wiper hands to the editor; it lives as
// long as the process.
wiper_de_specimen* wiper_editor_specimen();
