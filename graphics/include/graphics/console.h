#pragma once
// The text console under the screen: graphics display mode and
// process-controlled console switching while the screen is open, and the
// text console restored on every way out (close, exit, fatal signals).
#include <termios.h>

// Opens the console, puts it into graphics mode and process-controlled
// switching (SIGUSR2 both ways) and arms the restore. False without a console.
[[nodiscard]] bool GrConsoleOpen();
// Restores the console as it was and closes it.
void GrConsoleClose();
// Puts back every console mode the layer changed. Safe in a signal handler;
// does nothing the second time.
void GrConsoleRestoreText();
int GrConsoleDescriptor();
// Mode changes made through these are undone by the restore.
bool GrConsoleSetKeyboardMode(int mode);
bool GrConsoleSetAttributes(const termios& attributes);
bool GrConsoleActivate(int console);
// Takes one recorded switch request; false when none is left.
bool GrConsoleTakeSwitchRequest();
// The console-switch signal handler: it only records the request; the switch
// itself happens at a safe point of the event loop (GrProcessConsoleSwitch).
void GrVtSwitchHandler(int signal_number);
bool GrConsoleSwitchPending();
