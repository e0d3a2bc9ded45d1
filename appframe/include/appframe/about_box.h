#pragma once
// Beside the message boxes: the about box composed from the product name,
// edition flags and version, a one-button box that can be suppressed, and
// the file-name prompt the editor's dialogs call, which asks nothing here.
#include <cstdint>

#include "toolkit/wstring.h"
#include "widgets/dialog_box.h"

class FXHorizontalFrame;
class FXIcon;

// Flags of the about box.
enum : uint32_t {
    ABOUT_REGISTERED = 0x1,    // the registered sign after the name in the text
    ABOUT_VERSION = 0x2,       // "Version major.minor"
    ABOUT_MAJOR = 0x4,         // the major number once more
    ABOUT_PROFESSIONAL = 0x8,  // edition words, each appended to the name
    ABOUT_HOME = 0x10,
    ABOUT_PERSONAL = 0x20,
    ABOUT_SERVER = 0x40,
    ABOUT_TECHNICIAN = 0x80,
    ABOUT_WORKSTATION = 0x100,
    ABOUT_ENTERPRISE = 0x200,
};

// The about box's title and mark-up text.
struct FXQAboutTexts {
    FXWString title;
    FXWString text;
};
FXQAboutTexts composeAboutTexts(const FXWString& name, uint32_t flags, int32_t major, int32_t minor, int32_t number,
                                const FXWString& extra);
// Composes and runs the about box.
void buildMessageBox(FXWindow* owner, const FXWString& name, uint32_t flags, int32_t major, int32_t minor,
                     int32_t number, FXIcon* icon, const FXWString& extra);
// Chooses nothing: 0 at once, the path unchanged.
int32_t chooseFileName(FXWindow* owner, FXWString& path, const FXWString& caption, bool save);

class FXQUpdateMessageBox : public FXDialogBox {
    FX_OBJECT_CLASS(FXQUpdateMessageBox)

public:
    struct request {
        FXWindow* owner = nullptr;
        FXWString text;
        FXWString caption;
        FXWString key;  // under "DontShow"; empty: never suppressed
        uint8_t offer = 0;
    };
    enum : uint32_t { ID_DONTSHOW = 67, ID_BUTTON_BASE = 68, ID_CLOSE_BUTTON = 70 };

    FXQUpdateMessageBox(FXWindow* owner, const FXWString& caption, const FXWString& text, bool offer,
                        const FXWString& key);
    ~FXQUpdateMessageBox() override;

    // 2 unshown when suppressed; else the answer. A tick suppresses the key
    // from then on, whatever the answer. Any thread.
    static int32_t run(const request& request);

    void layout() override;
    int32_t getDefaultWidth() override;
    virtual void equalizeButtons();

    bool isTicked() const { return ticked_; }
    FXHorizontalFrame* getButtonRow() const { return button_row_; }

    long onDontShow(FXObject*, FXSelector, void*);
    long onButton(FXObject*, FXSelector, void*);

protected:
    FXQUpdateMessageBox() = default;

private:
    FXHorizontalFrame* button_row_ = nullptr;
    bool ticked_ = false;
};
