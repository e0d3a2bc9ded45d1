#pragma once
// The small modal dialog that asks for one value: a prompt, an optional
// icon, a one-line entry, OK and Cancel. Integer and real input is checked
// against the limits before the dialog closes; the class functions build,
// run and destroy one in a single call.
#include <cstdint>

#include "toolkit/wstring.h"
#include "widgets/dialog_box.h"

class FXIcon;
class FXTextField;

// Dialog options, besides the dialog box's.
inline constexpr uint32_t INPUTDIALOG_STRING = 0;
inline constexpr uint32_t INPUTDIALOG_INTEGER = 0x10000000;
inline constexpr uint32_t INPUTDIALOG_REAL = 0x20000000;
inline constexpr uint32_t INPUTDIALOG_PASSWORD = 0x40000000;

class FXInputDialog : public FXDialogBox {
    FX_OBJECT_CLASS(FXInputDialog)

public:
    FXInputDialog(FXWindow* owner, const FXWString& caption, const FXWString& prompt, FXIcon* icon = nullptr,
                  uint32_t options = INPUTDIALOG_STRING, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXInputDialog() override;

    const FXWString& getText() const;
    void setText(const FXWString& text);
    // Limits apply only while low <= high.
    void setLimits(double low, double high);
    double getLimitLow() const { return limit_low_; }
    double getLimitHigh() const { return limit_high_; }
    FXTextField* getEntry() const { return input_; }

    // Create with the entry focused and its text selected, show at the
    // placement, run modally, destroy: 1 accepted, 0 cancelled.
    int32_t execute(uint32_t placement = PLACEMENT_OWNER) override;

    long onCmdAccept(FXObject*, FXSelector, void*);

    // Each answers true when the user accepted; on cancel the result stays.
    static bool getString(FXWString& result, FXWindow* owner, const FXWString& caption, const FXWString& prompt,
                          FXIcon* icon = nullptr);
    // The entry starts with the result clamped to the limits.
    static bool getInteger(int32_t& result, FXWindow* owner, const FXWString& caption, const FXWString& prompt,
                           FXIcon* icon = nullptr, int32_t low = INT32_MIN, int32_t high = INT32_MAX);
    static bool getReal(double& result, FXWindow* owner, const FXWString& caption, const FXWString& prompt,
                        FXIcon* icon = nullptr, double low = -1.0e308, double high = 1.0e308);

    // The text as the checks read it: a decimal integer that fits 32 bits
    // after optional blanks, or a number; what follows it is ignored.
    static bool scanInteger(const FXWString& text, int32_t* value);
    static bool scanReal(const FXWString& text, double* value);

protected:
    FXInputDialog();

private:
    FXTextField* input_ = nullptr;
    double limit_low_ = 1.0;
    double limit_high_ = 0.0;
};
