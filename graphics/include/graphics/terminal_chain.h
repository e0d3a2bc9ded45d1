#pragma once
// Where the user who started a program sits, judged by the controlling
// terminals of the process and of its ancestors. The process's own
// terminal may be a pseudo-terminal that sudo put between the user's
// console and the program; the user still sits at that console.
#include <string>
#include <vector>

// "" when the program may take over the console: a Linux virtual console
// is the controlling terminal of the process `pid` or of an ancestor, or
// no process of the chain has a terminal (started by init or a service).
// Otherwise one line for the user naming the outermost terminal of the
// chain, the one the user types at (ssh, a serial line, a terminal
// window). The processes are read under `proc_root` ("/proc"); a device
// number that is no console, serial line or pseudo-terminal is named
// through `sys_root` ("/sys"). A chain that cannot be read further ends
// where it breaks. When the process's own entry cannot be read (no /proc
// in a rescue chroot), the first of the descriptors `streams` that is a
// terminal tells instead: a Linux console starts, any other is named; with
// none a terminal the line says that where the user sits is unknown.
std::string GrTerminalChainFailure(const std::string& proc_root, int pid, const std::string& sys_root,
                                   const std::vector<int>& streams);
