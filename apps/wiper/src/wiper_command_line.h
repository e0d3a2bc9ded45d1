#pragma once
// What the program settles from its command line before it builds
// anything: a request for its usage, and arguments it does not take.
#include <cstdio>
#include <string>

// True when the command line asks for the usage (--help or -h).
bool WiperWantsUsage(int argc, char** argv);
// One line naming the options.
const char* WiperUsageLine();
void WiperPrintUsage(std::FILE* out);
// The first argument the program does not take, with what is wrong with
// it; "" when it takes them all. The toolkit's own options are judged as
// the toolkit judges them.
std::string WiperBadArgument(int argc, char** argv);
