#pragma once
// The windows that show long work: the progress interface every progress
// window implements, the plain progress dialog and the start-up splash.
#include <cstdint>

#include "toolkit/wstring.h"
#include "widgets/dialog_box.h"

class FXQuorvelApp;
class FXLabel;
class FXProgressBar;
class FXQIconAnimation;
class FXImage;
class FXIcon;

// Option: the animation picture belongs to the window.
inline constexpr uint32_t PROGRESS_OWNS_PICTURE = 0x20000000;
// Option: a close request is answered 1 (the owner is told it was asked).
inline constexpr uint32_t PROGRESS_ANSWER_CLOSE = 0x100000;

class FXQProgressBase {
public:
    FXQProgressBase(FXQuorvelApp* application, uint32_t options);

    virtual void setProgress(int32_t value);
    virtual void showBar();
    virtual void hideBar();
    virtual void setText(const FXWString& text);
    virtual void setIcon(FXIcon* icon);
    // No picture: the compiled-in default strip.
    virtual void setAnimation(FXImage* picture, int32_t frames, int32_t delay);
    virtual ~FXQProgressBase();
    // The compiled-in strip of 12 frames, created; none when it cannot be read.
    virtual FXImage* createDefaultImage();

    virtual void recalcWindow() = 0;
    virtual void createWindow() = 0;
    virtual void showWindow() = 0;
    virtual void hideWindow() = 0;
    virtual bool isEnabledWindow() = 0;
    virtual bool isShownWindow() = 0;
    virtual void setIconWindow(FXIcon* icon) = 0;

    FXLabel* getLabel() const { return label; }
    FXProgressBar* getBar() const { return bar; }
    FXQIconAnimation* getAnimation() const { return animation; }
    FXImage* getDefaultPicture() const { return defaultPicture; }
    // Whether a picture it is given is freed with it.
    bool ownsPictures() const { return (progressOptions & PROGRESS_OWNS_PICTURE) != 0; }

protected:
    FXQuorvelApp* application;
    uint32_t progressOptions;
    FXLabel* label = nullptr;
    FXProgressBar* bar = nullptr;
    FXQIconAnimation* animation = nullptr;
    FXImage* defaultPicture = nullptr;
};

class FXQProgressDialog : public FXDialogBox, public FXQProgressBase {
    FX_OBJECT_CLASS(FXQProgressDialog)

public:
    FXQProgressDialog(FXWindow* owner, const FXWString& caption, uint32_t options, int32_t x, int32_t y, int32_t w,
                      int32_t h);
    ~FXQProgressDialog() override;

    void create() override;
    // Grows to the default height for the width; a shown window never shrinks.
    void recalc() override;

    void recalcWindow() override;
    void createWindow() override;
    void showWindow() override;
    void hideWindow() override;
    bool isEnabledWindow() override;
    bool isShownWindow() override;
    void setIconWindow(FXIcon* icon) override;

    // Answers 1 only with PROGRESS_ANSWER_CLOSE; never closes the window.
    long onClose(FXObject*, FXSelector, void*);

protected:
    FXQProgressDialog();
};

class FXQSplashDialog : public FXQProgressDialog {
    FX_OBJECT_CLASS(FXQSplashDialog)

public:
    // Option: the picture belongs to the splash.
    static constexpr uint32_t SPLASH_OWNS_PICTURE = 0x1000000;

    FXQSplashDialog(FXWindow* owner, const FXWString& caption, FXImage* picture, uint32_t options);
    ~FXQSplashDialog() override;

    void create() override;
    void destroy() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;
    // A splash has no animation.
    FXImage* createDefaultImage() override;

    FXImage* getPicture() const { return picture_; }

protected:
    FXQSplashDialog();

private:
    FXImage* picture_ = nullptr;
};
