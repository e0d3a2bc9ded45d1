#pragma once
// What the program settles before it builds anything: a request for its
// usage, and whether there is a screen to draw on at all.
#include <cstdio>
#include <string>

// True when the command line asks for the usage (--help or -h).
bool WiperWantsUsage(int argc, char** argv);
void WiperPrintUsage(std::FILE* out);
// True when the screen the program would draw on can be opened; otherwise
// *message says what the program needs. Opens no disk.
bool WiperScreenReachable(std::string* message);
