#pragma once
// The editor window: menus, tool bars and the status bar around the view
// switcher, built by the host's capabilities; its caption, size, close
// rules and modal run, and the counts and icons all editor windows share.
#include <cstdint>

#include "diskaccess/da_types.h"
#include "widgets/top_window.h"

class FXMenuPane;
class FXMenubar;
class FXToolbar;
class FXToolbarShell;
class FXStatusbar;
class FXComboBox;
class FXLabel;
class FXIcon;
class de_switcher;

// The images editor windows share, by their resource names.
enum EditorImage : std::int32_t {
    kImageMain16,
    kImageSave,
    kImageSave24,
    kImageUndo,
    kImageUndo24,
    kImageUndoAll,
    kImageUndoAll24,
    kImageCopy,
    kImageCopy24,
    kImagePaste,
    kImagePaste24,
    kImageWriteToFile,
    kImageWriteToFile24,
    kImageReadFromFile,
    kImageReadFromFile24,
    kImageSearch,
    kImageSearch24,
    kImageSearchAgain,
    kImageSearchAgain24,
    kImageGoto,
    kImageGoto24,
    kImageBack,
    kImageBack24,
    kImageLink,
    kImageCount,
};
const char* de_editor_image_name(std::int32_t image);
// The image's bytes, read whole on first use; none when the resource is missing.
const void* de_editor_image_data(std::int32_t image, std::size_t* size);
// The shared icons: made with the first window's body, freed with the last.
void de_editor_icons_create();
void de_editor_icons_free();
// None before de_editor_icons_create, or for a missing image.
FXIcon* de_editor_icon(std::int32_t image);
// The about box's picture ("about_de.png").
const void* de_about_image_data(std::size_t* size);

std::int32_t de_open_window_count();
std::int32_t& de_open_dialog_count();
// Ends the editor's run: the application's loops for a main window, else
// the window's modal loop with 1.
void de_close_window(FXWindow* window);

class fx_de_window : public FXTopWindow {
    FX_OBJECT_CLASS(fx_de_window)

public:
    enum : std::uint32_t {
        ID_CLOSE = 65,
        ID_TOGGLE_TOOLBAR,
        ID_TOGGLE_ENCODING_BAR,
        ID_TOGGLE_STATUSBAR,
    };
    static constexpr std::uint32_t kAllDecorations = 0xfe0000;

    fx_de_window(FXApp* app, da_value disk_handle, std::uint64_t first_sector, std::uint64_t sector_count,
                 std::uint64_t current_sector, std::uint32_t byte_offset, std::uint32_t options, std::int32_t x,
                 std::int32_t y, std::int32_t width, std::int32_t height);
    fx_de_window(FXWindow* owner, da_value disk_handle, std::uint64_t first_sector, std::uint64_t sector_count,
                 std::uint64_t current_sector, std::uint32_t byte_offset, std::uint32_t options, std::int32_t x,
                 std::int32_t y, std::int32_t width, std::int32_t height);
    ~fx_de_window() override;

    void create() override;
    void destroy() override;
    void layout() override;
    // Create, show at the placement, run the modal loop, destroy: the
    // loop's code. A window whose handle names no disk does not open: 0.
    virtual std::int32_t execute(std::uint32_t placement);
    virtual bool startsInHexView() { return false; }

    long onCmdClose(FXObject*, FXSelector, void*);
    long onConfigure(FXObject*, FXSelector, void*);
    long onUpdToggle(FXObject*, FXSelector, void*);
    long onCmdToggle(FXObject*, FXSelector, void*);

    // The editor may write: the host grants editing and the disk is writable.
    bool editable() const;
    void setRestored(bool restored) { restored_ = restored; }
    de_switcher* switcher() const { return switcher_; }
    FXMenuPane* menuPane(std::int32_t index) const { return panes_[index]; }
    FXToolbar* toolbar() const { return toolbar_; }
    FXToolbar* encodingBar() const { return encoding_bar_; }
    FXStatusbar* statusbar() const { return statusbar_; }
    da_value diskHandle() const { return disk_handle_; }
    std::uint64_t firstSector() const { return first_sector_; }
    std::uint64_t sectorCount() const { return sector_count_; }
    // The caption as set on the window.
    void updateCaption();

    static constexpr std::int32_t kPanes = 5;

protected:
    fx_de_window() = default;

private:
    void build();
    void buildMenus(bool editable, bool main_window);
    void buildToolbar(bool editable);
    void buildEncodingBar();
    void leaveCount();
    FXWindow* barOf(std::uint32_t id) const;

    da_value disk_handle_ = 0;
    std::uint64_t first_sector_ = 0;
    std::uint64_t sector_count_ = 0;
    std::uint64_t current_sector_ = 0;
    std::uint32_t byte_offset_ = 0;
    de_switcher* switcher_ = nullptr;
    FXIcon* window_icon_ = nullptr;
    FXMenuPane* panes_[kPanes] = {};
    FXToolbarShell* menu_shell_ = nullptr;
    FXToolbarShell* tool_shell_ = nullptr;
    FXToolbarShell* encoding_shell_ = nullptr;
    FXMenubar* menubar_ = nullptr;
    FXToolbar* toolbar_ = nullptr;
    FXToolbar* encoding_bar_ = nullptr;
    FXStatusbar* statusbar_ = nullptr;
    bool laid_out_ = false;
    bool restored_ = false;
    bool counted_ = false;
};
