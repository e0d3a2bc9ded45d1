#pragma once
// The gallery's message log: scenes name the widgets to watch and make the
// gallery their target; every message of types 33 to 48 that a watched
// widget sends is written as one line "NAME TYPE ID DATA", and each sound
// of the bell as a line "beep". The target answers 0 to everything, so the
// widgets act as with a target that lets them.
#include <cstdint>
#include <cstdio>
#include <string>

class FXObject;
class FXWindow;

namespace gallery {

// How the data of a watched widget's message reads in the log.
using DataFormat = std::string (*)(uint32_t type, void* data);

// The data as a signed integer (an index, a position).
std::string IndexData(uint32_t type, void* data);
// The data as a colour: eight hexadecimal digits, alpha first.
std::string ColourData(uint32_t type, void* data);
// The data as UTF-16 text with a terminating zero, written as ASCII ('?'
// for other characters).
std::string TextData(uint32_t type, void* data);
// The data as a point: "X,Y".
std::string PointData(uint32_t type, void* data);

// Makes the gallery the widget's target and names it in the log; the
// widget keeps its message id.
void Watch(FXWindow* widget, const char* name, DataFormat format = &IndexData);
// The gallery's target, for widgets a scene makes with it.
FXObject* Target();

// Where the lines go; none writes nothing. The file stays the caller's.
void SetLogFile(std::FILE* file);
void LogBeep();
// Forgets every watched widget.
void ClearWatches();

}  // namespace gallery
