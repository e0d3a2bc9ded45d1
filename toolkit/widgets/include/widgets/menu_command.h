#pragma once
// A menu entry that sends its target a command: chosen with the mouse,
// Return, its hot key or its accelerator (bound in the main window's table
// so that it works while the menu is closed). It may carry a check or a
// radio mark and shows its accelerator text after its label.
#include <cstdint>

#include "widgets/menu_caption.h"

class FXAccelTable;
class FXApp;

// Label state bits of a command's marks.
inline constexpr uint32_t MENU_STATE_CHECK = 0x10;
inline constexpr uint32_t MENU_STATE_RADIO = 0x20;

class FXMenuCommand : public FXMenuCaption {
    FX_OBJECT_CLASS(FXMenuCommand)

public:
    // The text's sections, split at tabs: label, accelerator, help.
    FXMenuCommand(FXWindow* parent, const FXWString& text, FXIcon* icon = nullptr, FXObject* target = nullptr,
                  uint32_t selector = 0, uint32_t options = 0);
    ~FXMenuCommand() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void create() override;
    void destroy() override;
    void layout() override;
    int32_t getDefaultWidth() override;
    void setFocus() override;
    void killFocus() override;
    void draw(FXDC& dc, const FXRect& rect) override;
    void enable() override;
    void disable() override;
    int32_t getTextSpace(int32_t width) override;
    int32_t getIconSpaceWidth() override;

    void check();
    void uncheck();
    bool isChecked() const;
    void checkRadio();
    void uncheckRadio();
    bool isRadioChecked() const;
    // The key stays the one parsed at construction.
    void setAccelText(const FXWString& text);
    FXHotKey getAccelKey() const { return accel_key_; }
    const FXRect& getAccelRect() const { return accel_rect_; }

    // The shared check and radio marks: the number of created commands,
    // and whether the pictures exist now.
    static int32_t markUsers();
    static bool marksLoaded();

    long onEnter(FXObject*, FXSelector, void*);
    long onLeave(FXObject*, FXSelector, void*);
    long onActivate(FXObject*, FXSelector, void*);
    long onDeactivate(FXObject*, FXSelector, void*);
    long onButtonPress(FXObject*, FXSelector, void*);
    long onButtonRelease(FXObject*, FXSelector, void*);
    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onHotKeyPress(FXObject*, FXSelector, void*);
    long onHotKeyRelease(FXObject*, FXSelector, void*);
    long onCmdCheck(FXObject*, FXSelector, void*);
    long onCmdUncheck(FXObject*, FXSelector, void*);
    long onCmdCheckRadio(FXObject*, FXSelector, void*);
    long onCmdUncheckRadio(FXObject*, FXSelector, void*);
    long onCmdSetValue(FXObject*, FXSelector, void*);
    long onCmdSetIntValue(FXObject*, FXSelector, void*);
    long onCmdGetIntValue(FXObject*, FXSelector, void*);
    long onCmdAccel(FXObject*, FXSelector, void*);

protected:
    FXMenuCommand();
    bool showsHighlight() const override;
    // The shared pictures, made with the first created command.
    static FXImage* checkMark(FXApp* app);
    static FXImage* radioMark(FXApp* app);
    // Closes the menu and sends the command.
    void fire();

    FXHotKey accel_key_ = 0;
    FXRect accel_rect_{0, 0, 0, 0};
    // Where the accelerator was entered; not owned.
    FXAccelTable* accel_table_ = nullptr;
};
