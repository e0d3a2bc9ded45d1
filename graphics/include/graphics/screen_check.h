#pragma once
// Whether the screen can open here, asked before a program builds
// anything, so that it can stop with one line instead of half started.
#include <string>

// Why the screen cannot open, in one line for the user that names the
// framebuffer device and what is needed; "" when it can. The terminal the
// program was started from is checked first, and only then the device and
// its mode; nothing is drawn and no mode is changed. The device stays open
// for the screen.
std::string GrScreenFailure();
