#pragma once
// Built-in pictures that every widget of a kind shares. The images are
// made on first use and deleted when the last widget of the kind whose
// window was really created is destroyed; a second create, or destroying a
// widget that was never created, leaves the count alone.
#include <cstddef>
#include <cstdint>
#include <vector>

class FXApp;
class FXImage;

namespace skins {

struct Picture {
    const char* name;  // a built-in picture
    uint32_t options;  // image options
};

class SharedSkins {
public:
    // through_app: the application's PNG factory makes and deletes the
    // images; otherwise they are plain PNG images.
    SharedSkins(const Picture* pictures, size_t count, bool through_app);
    SharedSkins(const SharedSkins&) = delete;
    SharedSkins& operator=(const SharedSkins&) = delete;

    // Calls around a widget's create and destroy: counted only when the
    // window's created state really changed.
    void created(bool was, bool now);
    void destroyed(FXApp* app, bool was, bool now);
    // The picture, made and created on first use; none when the picture is
    // missing or its index out of range.
    FXImage* image(FXApp* app, size_t index);
    int32_t users() const { return users_; }
    // Whether the images exist now.
    bool loaded() const;

private:
    void release(FXApp* app);

    const Picture* pictures_;
    size_t count_;
    bool through_app_;
    int32_t users_ = 0;
    std::vector<FXImage*> images_;
};

}  // namespace skins
