#pragma once
// Choosing what the editor shows: the machine's disks and partitions as
// the disk graph view, and on Open a new editor window on the chosen
// range. Also the windows that open on a range, and the reopening of the
// range the last window left in the settings.
#include <cstdint>

#include "diskaccess/da_types.h"
#include "widgets/dialog_box.h"

class FXButton;
class FXIcon;
class FXQDaBrowser;
class FXQDaGraphView;
class fx_de_window;

class de_open_dlg : public FXDialogBox {
    FX_OBJECT_CLASS(de_open_dlg)

public:
    enum : std::uint32_t {
        ID_CANCEL_OPEN = 65,
        ID_OPEN = 66,
        ID_GRAPH = 67,
        ID_BROWSER = 68,
        ID_HELP = 69,
    };
    static constexpr std::int32_t kWidth = 600;
    static constexpr std::int32_t kMaxHeight = 350;

    explicit de_open_dlg(FXApp* app);
    ~de_open_dlg() override;

    void create() override;
    void layout() override;
    std::int32_t getDefaultHeight(std::int32_t width = 0) override;
    void hide() override;

    long onClose(FXObject*, FXSelector, void*);
    long onCancel(FXObject*, FXSelector, void*);
    long onOpen(FXObject*, FXSelector, void*);
    long onSelectionChanged(FXObject*, FXSelector, void*);
    long onHelp(FXObject*, FXSelector, void*);

    da_value chosenDisk() const { return disk_; }
    std::uint64_t chosenFirst() const { return first_; }
    std::uint64_t chosenCount() const { return count_; }
    FXQDaBrowser* browser() const { return browser_; }
    FXQDaGraphView* graphView() const { return graph_; }
    FXButton* openButton() const { return open_; }
    // The window the last Open made, none before.
    fx_de_window* openedWindow() const { return opened_; }

protected:
    de_open_dlg() = default;

private:
    da_value disk_ = 0;
    std::uint64_t first_ = 0;
    std::uint64_t count_ = 0;
    FXIcon* mini_icon_ = nullptr;
    FXQDaBrowser* browser_ = nullptr;
    FXButton* open_ = nullptr;
    FXQDaGraphView* graph_ = nullptr;
    fx_de_window* opened_ = nullptr;
    bool counted_ = false;
    bool sized_ = false;
};

// Shows a new open dialog centred on the screen and returns at once; the
// dialog then runs by its messages.
de_open_dlg* de_open_dialog_run();
// Deletes the open dialogs that are no longer shown (Open only hides
// them); all of them with `all`.
void de_open_dialogs_free(bool all);

// A new editor window on the range, placed under the settings section
// "MAIN"; not yet created.
fx_de_window* de_open_editor_window(da_value disk_handle, std::uint64_t first_sector, std::uint64_t sector_count,
                                    std::uint64_t position_sector, std::uint32_t position_offset);
// Reopens the range and position the last editor window saved; false
// (nothing opened) when the settings are missing or do not fit the disk.
bool de_reopen_last();
// The window de_reopen_last opened last, none before.
fx_de_window* de_reopened_window();
