#pragma once
// The leaf items of a wizard page: one widget each, bound to one variable
// of the application. A leaf reads its widget into the variable when the
// widget reports a change and writes the variable into the widget when the
// page is shown or refreshed. Without a widget (the page was left) a leaf
// reads and writes nothing.
#include <cstdint>

#include "toolkit/types.h"
#include "toolkit/wstring.h"

class FXObject;
class FXWindow;
class FXIcon;
class FXRadioButton;
class FXSlider;
class FXComboBox;
class FXTextField;
class FXQTextView;
class FXLabel;
class FXQWizardBaseItem;

// Options of the caption frame a leaf with a caption gets.
inline constexpr uint32_t WIZARD_CAPTION_OPTIONS = 0x8408;
// A slider without the row of numbers under it.
inline constexpr uint32_t WIZARD_SLIDER_NO_TICKS = 0x200000;
// A colour of a static leaf that leaves the label's own.
inline constexpr FXColor WIZARD_KEEP_COLOR = 0xeffffff;
// A leaf value the page replaces with a number of its own.
inline constexpr int32_t WIZARD_AUTO_VALUE = -1;

class FXQWizardBaseSubitem {
public:
    FXQWizardBaseSubitem(int32_t value, const FXWString& caption, const FXWString& tip_text, uint32_t options,
                         int32_t* variable);
    virtual ~FXQWizardBaseSubitem();
    FXQWizardBaseSubitem(const FXQWizardBaseSubitem&) = delete;
    FXQWizardBaseSubitem& operator=(const FXQWizardBaseSubitem&) = delete;

    // The widget's parent: a row with the caption before it, or `parent`.
    virtual FXWindow* createCaption(FXWindow* parent);
    virtual void createWidget(FXWindow* parent, FXObject* target, uint32_t id);
    // The page is destroyed.
    virtual void closeWidget();
    // Whether the variable changed.
    virtual bool readValue(void* data);
    virtual void writeValue();
    virtual void reset();
    virtual void enable();
    virtual void disable();
    virtual FXWString getTipText() const;
    // Whether the widget is the page's default candidate.
    virtual bool isActive(const int32_t* container_variable) const;
    // Drops every pointer to the page's widgets.
    virtual void forgetWidget();

    void setForced(bool forced) { forced_ = forced; }
    bool isForced() const { return forced_; }
    int32_t getValue() const { return value_; }
    void setValue(int32_t value) { value_ = value; }
    int32_t* getVariable() const { return variable_; }
    void setVariable(int32_t* variable) { variable_ = variable; }
    FXWindow* getWidget() const { return widget_; }
    const FXWString& getCaption() const { return caption_; }
    uint32_t getOptions() const { return options_; }
    void setCaptionOptions(uint32_t options) { caption_options_ = options; }
    int32_t getHelpText() const { return help_text_; }
    void setHelpText(int32_t value) { help_text_ = value; }

protected:
    int32_t value_;
    FXWString caption_;
    FXWString tip_text_;
    FXWindow* widget_ = nullptr;
    uint32_t options_;
    int32_t* variable_;
    uint32_t caption_options_ = WIZARD_CAPTION_OPTIONS;
    bool forced_ = false;
    int32_t help_text_ = 0;
};

// An integer widget: asks it for its value and sets it.
class FXQWizardChoose : public FXQWizardBaseSubitem {
public:
    FXQWizardChoose(int32_t value, const FXWString& caption, const FXWString& tip_text, uint32_t options,
                    int32_t* variable);
    bool readValue(void* data) override;
    void writeValue() override;
};

// One choice of a set sharing the container's variable: on, it stands for
// its value.
class FXQWizardRadio : public FXQWizardChoose {
public:
    using FXQWizardChoose::FXQWizardChoose;
    FXWindow* createCaption(FXWindow* parent) override;
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
    bool readValue(void* data) override;
    void writeValue() override;
    bool isActive(const int32_t* container_variable) const override;
};

class FXQWizardCheck : public FXQWizardChoose {
public:
    using FXQWizardChoose::FXQWizardChoose;
    FXWindow* createCaption(FXWindow* parent) override;
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
};

class FXQWizardSlider : public FXQWizardChoose {
public:
    FXQWizardSlider(int32_t value, const FXWString& caption, const FXWString& tip_text, uint32_t options,
                    int32_t* variable, int32_t low, int32_t high, int32_t increment);
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
    void forgetWidget() override;
    // The row of numbers under the slider, none with WIZARD_SLIDER_NO_TICKS.
    FXWindow* getTickRow() const { return tick_row_; }

private:
    int32_t low_;
    int32_t high_;
    int32_t increment_;
    FXWindow* tick_row_ = nullptr;
};

class FXQWizardSpinner : public FXQWizardChoose {
public:
    FXQWizardSpinner(int32_t value, const FXWString& caption, const FXWString& tip_text, uint32_t options,
                     int32_t* variable, int32_t low, int32_t high, int32_t columns);
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;

private:
    int32_t low_;
    int32_t high_;
    int32_t columns_;
};

class FXQWizardProgressBar : public FXQWizardChoose {
public:
    using FXQWizardChoose::FXQWizardChoose;
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
};

// The variable is the current item's index. The application fills the
// list, typically in reset before calling this class's reset.
class FXQWizardComboBox : public FXQWizardChoose {
public:
    FXQWizardComboBox(int32_t* variable, int32_t columns, int32_t visible_items, uint32_t options);
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
    bool readValue(void* data) override;
    void writeValue() override;
    FXComboBox* getComboBox() const;

private:
    int32_t columns_;
    int32_t visible_items_;
};

class FXQWizardTextField : public FXQWizardBaseSubitem {
public:
    FXQWizardTextField(FXWString* variable, int32_t columns, const FXWString& caption, uint32_t options);
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
    bool readValue(void* data) override;
    void writeValue() override;
    FXTextField* getTextField() const;

private:
    FXWString* text_;
    int32_t columns_;
};

// Shows the tip text of the leaf, along a chain of containers, whose value
// equals the variable: the help of the current choice.
class FXQWizardDescription : public FXQWizardBaseSubitem {
public:
    FXQWizardDescription(FXQWizardBaseItem* source, int32_t* variable, uint32_t options);
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
    void writeValue() override;
    void forgetWidget() override;
    FXQTextView* getView() const { return view_; }

private:
    FXQWizardBaseItem* source_;
    FXQTextView* view_ = nullptr;
    FXWString shown_;
};

class FXQWizardStatic : public FXQWizardBaseSubitem {
public:
    FXQWizardStatic(const FXWString& text, FXIcon* icon, uint32_t options, FXColor text_color, FXColor back_color);
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
    bool readValue(void*) override { return false; }
    void writeValue() override {}

private:
    FXWString text_;
    FXIcon* icon_;
    FXColor text_color_;
    FXColor back_color_;
};

// A mark-up text; with frame bits in its options it sits in a frame of
// that style.
class FXQWizardTextView : public FXQWizardBaseSubitem {
public:
    FXQWizardTextView(const FXWString& text, uint32_t options);
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
    bool readValue(void*) override { return false; }
    void writeValue() override {}
    void forgetWidget() override;
    // Replaces the text when it differs, and shows it.
    void setText(const FXWString& text);
    const FXWString& getText() const { return text_; }
    FXQTextView* getView() const { return view_; }

private:
    FXWString text_;
    FXQTextView* view_ = nullptr;
};
