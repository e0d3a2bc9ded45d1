#pragma once
// The combo box: a text field, a drop-down button and a list in a popup
// pane. The user types into the field or picks an item; the target hears
// SEL_CHANGED after every keystroke and SEL_CHANGED then SEL_COMMAND with
// the text when the user commits one (Return, focus loss, a click on an
// item, the arrow keys). A static combo box shows its text read-only and
// opens the list when the field is clicked; an editable one can add what
// was typed to its list by its insertion policy.
#include <cstdint>

#include "toolkit/wstring.h"
#include "widgets/packer.h"

class FXFont;
class FXList;
class FXMenuButton;
class FXPopup;
class FXTextField;

// Combo-box options, besides the packer's.
inline constexpr uint32_t COMBOBOX_NO_REPLACE = 0;
inline constexpr uint32_t COMBOBOX_REPLACE = 0x20000;        // Return replaces the current item's text
inline constexpr uint32_t COMBOBOX_INSERT_BEFORE = 0x40000;  // ... inserts before the current item
inline constexpr uint32_t COMBOBOX_INSERT_AFTER = 0x60000;   // ... inserts after it
inline constexpr uint32_t COMBOBOX_INSERT_FIRST = 0x80000;
inline constexpr uint32_t COMBOBOX_INSERT_LAST = 0x90000;
inline constexpr uint32_t COMBOBOX_INSERT_MASK = 0xF0000;
inline constexpr uint32_t COMBOBOX_STATIC = 0x100000;  // read-only text; a click opens the list
// The field never takes the focus, and opening or closing the list
// neither focuses nor selects its text.
inline constexpr uint32_t COMBOBOX_NOFOCUS = 0x200000;
inline constexpr uint32_t COMBOBOX_NORMAL = 0;
inline constexpr uint32_t COMBOBOX_MASK = 0x1F0000;

class FXComboBox : public FXPacker {
    FX_OBJECT_CLASS(FXComboBox)

public:
    enum : uint32_t {
        ID_LIST = FXWindow::ID_LAST,  // 61
        ID_BUTTON,
        ID_TEXT,
        ID_LAST,
    };

    FXComboBox(FXWindow* parent, int32_t columns, int32_t visibleRows = 0, FXObject* target = nullptr,
               uint32_t selector = 0, uint32_t options = COMBOBOX_NORMAL, int32_t x = 0, int32_t y = 0,
               int32_t w = 0, int32_t h = 0, int32_t padleft = 3, int32_t padright = 3, int32_t padtop = 2,
               int32_t padbottom = 2);
    // Deletes the pane with its list; the field and the button go as
    // children.
    ~FXComboBox() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void detach() override;
    void destroy() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    bool canFocus() const override;
    void drawFace(FXDC& dc, const FXRect& rect) override;
    void enable() override;
    void disable() override;
    void setBackColor(FXColor colour) override;

    long onCommand(FXObject*, FXSelector, void*);
    long onChanged(FXObject*, FXSelector, void*);
    long onTextCommand(FXObject*, FXSelector, void*);
    long onTextChanged(FXObject*, FXSelector, void*);
    long onUpdFmText(FXObject*, FXSelector, void*);
    long onTextButton(FXObject*, FXSelector, void*);
    long onListClicked(FXObject*, FXSelector, void*);
    long onListChanged(FXObject*, FXSelector, void*);
    long onListLeave(FXObject*, FXSelector, void*);
    long onButtonKey(FXObject*, FXSelector, void*);
    long onCmdPost(FXObject*, FXSelector, void*);
    long onCmdUnpost(FXObject*, FXSelector, void*);
    long onFocusUp(FXObject*, FXSelector, void*);
    long onFocusDown(FXObject*, FXSelector, void*);
    long onFocusSelf(FXObject*, FXSelector, void*);
    long onFwdToText(FXObject*, FXSelector, void*);

    // The field's text; no notification.
    void setText(const FXWString& text);
    FXWString getText() const;

    int32_t getNumItems() const;
    void setNumVisible(int32_t rows);
    int32_t getNumVisible() const;
    // -1 empties the text of a static combo box and leaves an editable
    // one's typed text alone; an item shows its text. No notification.
    void setCurrentItem(int32_t index);
    int32_t getCurrentItem() const;
    bool isItemCurrent(int32_t index) const;

    // The item operations keep the field in step with the current item.
    // Indices out of range end the program, as the list's do.
    int32_t appendItem(const FXWString& text, uint32_t data = 0);
    int32_t prependItem(const FXWString& text, uint32_t data = 0);
    int32_t insertItem(int32_t index, const FXWString& text, uint32_t data = 0);
    int32_t replaceItem(int32_t index, const FXWString& text, uint32_t data = 0);
    void removeItem(int32_t index);
    void clearItems();
    void setItemText(int32_t index, const FXWString& text);
    FXWString getItemText(int32_t index) const;
    FXWString retrieveItemText(int32_t index) const;
    void setItemData(int32_t index, uint32_t data);
    uint32_t getItemData(int32_t index) const;

    bool isPaneShown() const;

    // A null font ends the program.
    void setFont(FXFont* font);
    FXFont* getFont() const;
    void setTextColor(FXColor colour);
    FXColor getTextColor() const;
    void setSelBackColor(FXColor colour);
    FXColor getSelBackColor() const;
    void setSelTextColor(FXColor colour);
    FXColor getSelTextColor() const;
    FXColor getBackColor() const;

    void setEditable(bool editable = true);
    bool isEditable() const;
    void setNumColumns(int32_t columns);
    int32_t getNumColumns() const;
    void selectAll();
    void setHelpText(const FXWString& text);
    const FXWString& getHelpText() const;
    void setTipText(const FXWString& text);
    const FXWString& getTipText() const;
    void setComboStyle(uint32_t bits);
    uint32_t getComboStyle() const { return options_ & COMBOBOX_MASK; }

    FXTextField* getTextField() const { return field_; }
    FXMenuButton* getButton() const { return button_; }
    FXList* getList() const { return list_; }
    FXPopup* getPane() const { return pane_; }

protected:
    FXComboBox();

private:
    bool isStatic() const { return (options_ & COMBOBOX_STATIC) != 0; }
    // Where Return puts the typed text.
    void applyInsertPolicy(const FXWString& text);
    // The item becomes current and is committed as if the user picked it.
    void stepTo(int32_t index);
    // SEL_COMMAND id 0 to the combo box itself with the text.
    void commitText(const FXWString& text);

    FXTextField* field_ = nullptr;
    FXMenuButton* button_ = nullptr;
    FXList* list_ = nullptr;
    FXPopup* pane_ = nullptr;
};
