#pragma once
// The window dump's lines of an icon list's rows, written after the list's
// window line: one "row INDEX X Y W H FLAGS \"TEXTS\"" per row in sight, X
// and Y on the screen, FLAGS of s (selected), c (current), d (disabled) or
// "-", the texts of the shown columns in their order joined by '|'. Added
// to the dump with windowdump::AddLinesWriter.
#include <cstdint>
#include <string>

class FXWindow;

void IconListDumpRows(const FXWindow* window, int32_t x, int32_t y, std::string* out);
