#pragma once
// A small popup with a mark-up text in the tooltip colours, standing just
// above and to the left of a point and closed by the next click: a click
// inside closes it when released, one outside at once, and that one still
// reaches the window under the pointer.
#include <cstdint>

#include "toolkit/popup.h"
#include "toolkit/wstring.h"

class FXQTextView;

// The flag of a help request that carries a mark-up text.
inline constexpr uint32_t HELP_MARKUP = 0x2;

class FXQHelpPopup : public FXPopup {
    FX_OBJECT_CLASS(FXQHelpPopup)

public:
    // The id under which the text view forwards mouse messages.
    enum : uint32_t { ID_TEXT = 1062 };
    // Longer texts wrap at this width.
    static constexpr int32_t kMaxWidth = 300;
    // The popup's lower left corner lies this far left of and above the point.
    static constexpr int32_t kOffset = 10;

    explicit FXQHelpPopup(FXWindow* owner);
    ~FXQHelpPopup() override;

    void setText(const FXWString& text);
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void popup(FXWindow* grab_owner, int32_t x, int32_t y, int32_t width = 0, int32_t height = 0) override;
    virtual void popupAt(int32_t x, int32_t y);

    FXQTextView* getTextView() const { return view_; }

    long onButtonPress(FXObject*, FXSelector, void*);
    long onButtonRelease(FXObject*, FXSelector, void*);

protected:
    FXQHelpPopup() = default;

private:
    FXQTextView* view_ = nullptr;
};
