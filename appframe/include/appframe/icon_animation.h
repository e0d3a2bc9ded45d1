#pragma once
// Plays the frames of one image strip in a loop on a timer; the progress
// dialogs show their busy picture with it. The frames lie side by side
// from left to right, each as tall as the image.
#include <cstdint>

#include "toolkit/window.h"

class FXImage;
struct FXTimer;

class FXQIconAnimation : public FXWindow {
    FX_OBJECT_CLASS(FXQIconAnimation)

public:
    // Option: the animation owns its image and deletes it when replaced.
    static constexpr uint32_t ANIMATION_OWNS_IMAGE = 0x1000000;
    enum : uint32_t { ID_FRAME = FXWindow::ID_LAST };
    static constexpr int32_t kDefaultDelay = 200;

    FXQIconAnimation(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                     int32_t h = 0);
    ~FXQIconAnimation() override;

    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void show() override;
    void hide() override;

    // Frames 0: square frames as tall as the image. A strip that holds no
    // whole frame is refused: the animation stops without an image.
    void setImage(FXImage* image, int32_t frames);
    // 0 means the default of 200 ms.
    void setDelay(int32_t milliseconds);
    // From frame 0.
    void start();
    void stop();

    FXImage* getImage() const { return image_; }
    int32_t getFrameIndex() const { return frame_index_; }
    int32_t getFrameCount() const { return frame_count_; }
    int32_t getFrameWidth() const { return frame_width_; }
    int32_t getFrameHeight() const { return frame_height_; }
    int32_t getDelay() const { return delay_; }
    bool isRunning() const { return running_; }
    bool timerPending() const { return timer_ != nullptr; }

    long onTimeout(FXObject*, FXSelector, void*);
    long onCmdSuspendUpdate(FXObject*, FXSelector, void*);

protected:
    FXQIconAnimation();

private:
    void resume();
    void armTimer();
    void cancelTimer();
    void dropImage();

    FXImage* image_ = nullptr;
    int32_t frame_index_ = 0;
    int32_t frame_count_ = 0;
    int16_t frame_width_ = 0;
    int16_t frame_height_ = 0;
    FXTimer* timer_ = nullptr;
    int32_t delay_ = kDefaultDelay;
    bool running_ = false;
};
