#pragma once
// The containers of a wizard page's item chain. Each container becomes a
// frame on the page, with its caption above it, and holds the leaf items
// bound to the application's variables. The application makes the chain
// before it adds the page and owns it; widgets exist only while the page
// does, so a container forgets them when the page is left.
#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/wstring.h"

class FXWindow;
class FXLabel;
class FXQTextView;
class FXScrollWindow;
class FXQWizardBaseSubitem;

class FXQWizardBaseItem {
public:
    // What a container of the chain does on the page.
    enum Kind : int32_t {
        KIND_ORDINARY = 0,         // caption, frame and leaves
        KIND_NEST_HORIZONTAL = 1,  // later containers go into a frame of this one
        KIND_NEST_VERTICAL = 2,
        KIND_NEST_MATRIX = 3,
        KIND_NEST_SCROLL = 4,
        KIND_END_NEST = 5,  // later containers go into the page's body again
    };

    // Links itself after `previous` (none starts a chain).
    FXQWizardBaseItem(FXQWizardBaseItem* previous, int32_t* variable, const FXWString& caption);
    virtual ~FXQWizardBaseItem();
    FXQWizardBaseItem(const FXQWizardBaseItem&) = delete;
    FXQWizardBaseItem& operator=(const FXQWizardBaseItem&) = delete;

    // Deletes a whole chain from its first container on.
    static void deleteChain(FXQWizardBaseItem* first);

    // A mark-up view for a plain caption, a label for one with a hot key;
    // none for an empty caption.
    virtual FXWindow* createCaption(FXWindow* parent);
    // The frame the leaves go into; kept as the container's frame.
    virtual FXWindow* createFrame(FXWindow* parent);
    virtual void finishFrame(FXWindow* frame);
    // Every leaf resets its contents and shows its variable.
    virtual void resetValues();
    virtual void forgetWidgets();
    virtual void enable();
    virtual void disable();
    // The leaf of that value reads its widget; whether its variable changed.
    virtual bool readValue(int32_t value, void* data);
    virtual bool onItemUpdate(int32_t value, void* data);
    virtual bool onItemSelected(int32_t value, void* data);
    virtual bool onItemDeselected(int32_t value, void* data);
    virtual void writeValues();

    // Takes the leaf; answers the former last leaf (none for the first).
    FXQWizardBaseSubitem* appendItem(FXQWizardBaseSubitem* item);
    void setPadding(int32_t left, int32_t right, int32_t top, int32_t bottom);
    void setSpacing(int32_t vertical, int32_t horizontal);
    void setOptions(uint32_t options) { frame_options_ = options; }
    void setCaption(const FXWString& text);
    void setHelpText(int32_t value) { help_text_ = value; }
    FXQWizardBaseSubitem* findItem(int32_t value) const;

    int32_t* getVariable() const { return variable_; }
    int32_t getKind() const { return kind_; }
    int32_t getIndex() const { return index_; }
    void setIndex(int32_t index) { index_ = index; }
    FXQWizardBaseItem* getNext() const { return next_; }
    const FXWString& getCaption() const { return caption_; }
    FXLabel* getCaptionLabel() const { return caption_label_; }
    FXQTextView* getCaptionView() const { return caption_view_; }
    FXWindow* getFrame() const { return frame_; }
    int32_t getHelpText() const { return help_text_; }
    uint32_t getOptions() const { return frame_options_; }
    int32_t getVSpacing() const { return v_spacing_; }
    int32_t getHSpacing() const { return h_spacing_; }
    const std::vector<std::unique_ptr<FXQWizardBaseSubitem>>& getItems() const { return items_; }

protected:
    int32_t* variable_;
    int32_t pad_left_ = 0;
    int32_t pad_right_ = 0;
    int32_t pad_top_ = 0;
    int32_t pad_bottom_ = 0;
    int32_t v_spacing_ = 4;
    int32_t h_spacing_ = 4;
    uint32_t frame_options_ = 0;
    int32_t kind_ = KIND_ORDINARY;
    int32_t index_ = -1;
    FXQWizardBaseItem* next_ = nullptr;
    FXWString caption_;
    FXLabel* caption_label_ = nullptr;
    FXQTextView* caption_view_ = nullptr;
    std::vector<std::unique_ptr<FXQWizardBaseSubitem>> items_;
    FXWindow* frame_ = nullptr;
    int32_t help_text_ = 0;
};

// Radio buttons and the like, one under the other, spaced to fill the
// height the page gives them.
class FXQWizardChooseItem : public FXQWizardBaseItem {
public:
    FXQWizardChooseItem(FXQWizardBaseItem* previous, int32_t* variable, const FXWString& caption);
    // The frame's vertical spacing becomes 45 / (leaves + 1) unless the
    // container's spacing is 0.
    void finishFrame(FXWindow* frame) override;
};

class FXQWizardHorizontalItem : public FXQWizardBaseItem {
public:
    FXQWizardHorizontalItem(FXQWizardBaseItem* previous, int32_t* variable, const FXWString& caption);
    FXWindow* createFrame(FXWindow* parent) override;
};

class FXQWizardVerticalItem : public FXQWizardBaseItem {
public:
    FXQWizardVerticalItem(FXQWizardBaseItem* previous, int32_t* variable, const FXWString& caption);
};

class FXQWizardSwitcher : public FXQWizardBaseItem {
public:
    FXQWizardSwitcher(FXQWizardBaseItem* previous, int32_t* variable, const FXWString& caption);
    FXWindow* createFrame(FXWindow* parent) override;
};

// The leaves scroll inside a frame; a line of the scroll bar is a line of
// the normal font.
class FXQWizardScrollItem : public FXQWizardBaseItem {
public:
    FXQWizardScrollItem(FXQWizardBaseItem* previous, int32_t* variable, const FXWString& caption);
    FXWindow* createFrame(FXWindow* parent) override;
};

class FXQWizardMatrixItem : public FXQWizardBaseItem {
public:
    FXQWizardMatrixItem(FXQWizardBaseItem* previous, int32_t* variable, const FXWString& caption, int32_t count);
    FXWindow* createFrame(FXWindow* parent) override;

private:
    int32_t count_;
};

// A frame without caption or leaves that later containers of the chain go
// into, up to a container of kind KIND_END_NEST.
class FXQWizardItemsPacker : public FXQWizardBaseItem {
public:
    FXQWizardItemsPacker(FXQWizardBaseItem* previous, int32_t kind, uint32_t options, int32_t count, int32_t x,
                         int32_t y, int32_t w, int32_t h, int32_t pad_left, int32_t pad_right, int32_t pad_top,
                         int32_t pad_bottom, int32_t h_spacing, int32_t v_spacing);
    FXWindow* createFrame(FXWindow* parent) override;
    // A scrolling packer steps by its smallest child.
    void resetValues() override;
    void forgetWidgets() override;

    FXScrollWindow* getScrollWindow() const { return scroll_; }

private:
    int32_t count_;
    int32_t x_;
    int32_t y_;
    int32_t w_;
    int32_t h_;
    FXScrollWindow* scroll_ = nullptr;
};
