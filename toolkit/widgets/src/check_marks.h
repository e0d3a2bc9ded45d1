#pragma once
// What check boxes and radio buttons share: the mark's size from the
// theme, the hover-repaint question and the command's data.
#include <cstdint>

class FXApp;

namespace checkmarks {

inline constexpr int32_t kDefaultSize = 13;
// The theme's size of the mark: kind 1 a check box, 0 a radio button.
int32_t MarkSize(FXApp* app, int32_t kind);
bool WantsHoverRepaint(FXApp* app);
inline void* Data(uint32_t value) { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }

}  // namespace checkmarks
