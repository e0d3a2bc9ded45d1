#pragma once
// The icon list's gallery scenes: a gallery list over the test browser,
// its items grouped by their group=N word.
#include <cstdint>
#include <functional>
#include <vector>

class FXComposite;
class FXQBrowser;

namespace iconscenes {

// Steps run once the shell is shown, each after the last has settled.
using AfterShow = std::vector<std::function<void()>>;

// Which of the icon scenes.
enum class Kind { List, Details, Icons, Thumbnails, Tiles, Category, Empty, Background, Menu, Edit };

// The tree the scenes show when none is given: two groups, a long name, a
// disabled and a checked item.
extern const char kIconTree[];

// An icon list of 400x300 at (x, y) in the kind's style. What --model
// prints goes to model; what has to wait until the shell is shown (a menu
// popped up, a label editor opened) goes to afterShow.
bool BuildIconScene(FXComposite* shell, FXQBrowser* browser, Kind kind, int32_t x, int32_t y,
                    std::function<void()>* model, AfterShow* afterShow);

// A simple list of 300x200 at (x, y): a check-mark column and a name
// column, three checked rows, a disabled row and the focus on the fourth.
bool BuildSimpleListScene(FXComposite* shell, int32_t x, int32_t y, std::function<void()>* model,
                          AfterShow* afterShow);

}  // namespace iconscenes
