#pragma once
// The integer entry: a right-justified integer text field with an up and a
// down arrow beside it. Arrows, the Up and Down keys and typing change a
// value kept within a range, optionally wrapping round (cyclic). The target
// hears SEL_CHANGED with the value while the user types and SEL_COMMAND
// with the value when an arrow, a key or Return changes it.
#include <cstdint>

#include "widgets/packer.h"

class FXArrowButton;
class FXFont;
class FXTextField;

// Spinner options, besides the packer's.
inline constexpr uint32_t SPIN_NORMAL = 0;
inline constexpr uint32_t SPIN_CYCLIC = 0x20000;
inline constexpr uint32_t SPIN_NOTEXT = 0x40000;
inline constexpr uint32_t SPIN_NOMAX = 0x80000;        // high starts at the largest 32-bit value
inline constexpr uint32_t SPIN_NOMIN = 0x100000;       // low starts at the smallest
inline constexpr uint32_t SPIN_PLAIN_NUMBER = 0x200000;  // "%d" in place of the locale's digits
inline constexpr uint32_t SPIN_MASK = 0x1E0000;

class FXSpinner : public FXPacker {
    FX_OBJECT_CLASS(FXSpinner)

public:
    enum : uint32_t {
        ID_INCREMENT = FXWindow::ID_LAST,  // 61
        ID_DECREMENT,
        ID_ENTRY,
        ID_LAST,
    };

    FXSpinner(FXWindow* parent, int32_t columns, FXObject* target = nullptr, uint32_t selector = 0,
              uint32_t options = FRAME_SUNKEN, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0,
              int32_t padleft = 2, int32_t padright = 2, int32_t padtop = 2, int32_t padbottom = 2);

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void drawFace(FXDC& dc, const FXRect& rect) override;
    void enable() override;
    void disable() override;
    // Clamped to the range; shown when it changed. No notification.
    virtual void setValue(int32_t value);

    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onUpdIncrement(FXObject*, FXSelector, void*);
    long onCmdIncrement(FXObject*, FXSelector, void*);
    long onUpdDecrement(FXObject*, FXSelector, void*);
    long onCmdDecrement(FXObject*, FXSelector, void*);
    long onChgEntry(FXObject*, FXSelector, void*);
    long onCmdEntry(FXObject*, FXSelector, void*);
    long onCmdSetValue(FXObject*, FXSelector, void*);
    long onCmdSetIntValue(FXObject*, FXSelector, void*);
    long onCmdGetIntValue(FXObject*, FXSelector, void*);
    long onCmdSetIntRange(FXObject*, FXSelector, void*);
    long onCmdGetIntRange(FXObject*, FXSelector, void*);

    int32_t getValue() const { return value_; }
    // high < low ends the program.
    void setRange(int32_t low, int32_t high);
    void getRange(int32_t& low, int32_t& high) const {
        low = low_;
        high = high_;
    }
    // Below 1 ends the program.
    void setIncrement(int32_t step);
    int32_t getIncrement() const { return increment_; }
    // One step up or down; at an end, a cyclic spinner goes round.
    void increment();
    void decrement();
    bool isCyclic() const { return (options_ & SPIN_CYCLIC) != 0; }
    void setCyclic(bool cyclic);
    bool isTextVisible() const;
    void setTextVisible(bool visible);
    void setSpinnerStyle(uint32_t bits);
    uint32_t getSpinnerStyle() const { return options_ & SPIN_MASK; }
    void setFont(FXFont* font);
    FXFont* getFont() const;
    void setHelpText(const FXWString& text);
    const FXWString& getHelpText() const;
    void setTipText(const FXWString& text);
    const FXWString& getTipText() const;
    void setEditable(bool editable = true);
    bool isEditable() const;

    FXTextField* getTextField() const { return field_; }
    FXArrowButton* getUpArrow() const { return up_; }
    FXArrowButton* getDownArrow() const { return down_; }

protected:
    FXSpinner();

private:
    // The value as the field writes it.
    FXWString formatted(int32_t value) const;
    // Moves by a signed step, going round or stopping at the ends.
    void step(int64_t delta);
    void tell(uint32_t type);

    FXTextField* field_ = nullptr;
    FXArrowButton* up_ = nullptr;
    FXArrowButton* down_ = nullptr;
    int32_t low_ = 0;
    int32_t high_ = 0;
    int32_t increment_ = 1;
    int32_t value_ = 0;
};
