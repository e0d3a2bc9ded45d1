#pragma once
// A label that shows the help text of the widget under the pointer, or of
// the one holding the focus, and its normal text when nobody offers help.
// On each GUI update it asks those widgets; one with help answers by
// sending the text back.
#include <cstdint>

#include "toolkit/wstring.h"
#include "widgets/label.h"

class FXStatusline : public FXLabel {
    FX_OBJECT_CLASS(FXStatusline)

public:
    FXStatusline(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;

    long onUpdate(FXObject*, FXSelector, void*);
    long onCmdSetStringValue(FXObject*, FXSelector, void*);
    long onCmdGetStringValue(FXObject*, FXSelector, void*);
    long onRelayout(FXObject*, FXSelector, void*);

    // Shown from the next GUI update on.
    void setNormalText(const FXWString& text);
    const FXWString& getNormalText() const { return normal_; }

protected:
    FXStatusline();
    // The frame the paint hook wants: none under the skinned theme, else
    // the thin styles in the shadow colour.
    void applyFrameLooks();

    FXWString normal_;
};
