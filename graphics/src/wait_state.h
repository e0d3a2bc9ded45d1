#pragma once
// Forgets wake-ups left from before the screen opened.
void GrResetEventWait();
