#pragma once
// The last dialog of a wizard run: a banner column, a picture, a mark-up
// text and one button that closes it with 1.
#include <cstdint>

#include "toolkit/colors.h"
#include "toolkit/wstring.h"
#include "widgets/dialog_box.h"

class FXHorizontalFrame;
class FXIcon;
class FXLabel;
class FXQTextView;
class FXVerticalFrame;

class FXQFinishDialog : public FXDialogBox {
    FX_OBJECT_CLASS(FXQFinishDialog)

public:
    // No banner: the application's "banner.png". okButton: "OK", else "Finish".
    FXQFinishDialog(FXWindow* owner, const FXWString& caption, const FXWString& text, FXIcon* banner,
                    bool okButton);
    ~FXQFinishDialog() override;

    // Sized as usual; on a screen too low for the whole dialog with its
    // frame the picture stays out, and on a lower one the logo under the
    // banner too, so that the text and buttons can be reached.
    void create() override;

    // The column and each of its children take the colour as back colour.
    void setBannerColor(FXColor colour);

    FXVerticalFrame* getBannerColumn() const { return bannerColumn; }
    FXHorizontalFrame* getButtonRow() const { return buttonRow; }
    FXQTextView* getTextView() const { return textView; }
    FXLabel* getPicture() const { return picture; }
    FXLabel* getLogo() const { return logo; }

protected:
    FXQFinishDialog() = default;

private:
    FXVerticalFrame* bannerColumn = nullptr;
    FXHorizontalFrame* buttonRow = nullptr;
    FXQTextView* textView = nullptr;
    FXLabel* picture = nullptr;
    FXLabel* logo = nullptr;
};
