#pragma once
// The icon list's gallery scenes: a gallery list over the test browser,
// its items grouped by their group=N word.
#include <cstdint>
#include <functional>

class FXComposite;
class FXQBrowser;

namespace iconscenes {

// Which of the icon scenes.
enum class Kind { List, Details, Icons, Thumbnails, Tiles, Category, Empty, Background };

// The tree the scenes show when none is given: two groups, a long name, a
// disabled and a checked item.
extern const char kIconTree[];

// An icon list of 400x300 at (x, y) in the kind's style. What --model
// prints goes to model.
bool BuildIconScene(FXComposite* shell, FXQBrowser* browser, Kind kind, int32_t x, int32_t y,
                    std::function<void()>* model);

}  // namespace iconscenes
