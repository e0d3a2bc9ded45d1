#pragma once
// The panel of an editor window: it owns the editor's state for one disk
// range (the shared cursor, search and file-transfer settings, code page,
// history), shows one view at a time, navigates between sectors, keeps the
// status texts and takes every command of the window's menus and bars.
#include <cstdint>

#include <unicode/ucnv.h>

#include "diskaccess/da_types.h"
#include "diskeditor/control.h"
#include "diskeditor/dialog_kit.h"
#include "diskeditor/records.h"
#include "diskeditor/search_request.h"
#include "widgets/vertical_frame.h"

class FXStatusline;
class FXLabel;
class FXComboBox;
class stddisk;

class de_switcher : public FXVerticalFrame, public ControlHost {
    FX_OBJECT_CLASS(de_switcher)

public:
    enum : std::uint32_t {
        ID_UNDO = 61,
        ID_UNDO_ALL,
        ID_MARK_BLOCK,
        ID_COPY,
        ID_PASTE,
        ID_FILL,
        ID_WRITE_TO_FILE,
        ID_READ_FROM_FILE,
        ID_FIX_CHS,
        ID_OPEN,
        ID_SAVE,
        ID_EXIT,
        ID_VIEW_HEX,
        ID_VIEW_PART_TABLE,
        ID_VIEW_FAT16_BOOT,
        ID_VIEW_FAT32_BOOT,
        ID_VIEW_FS32_INFO,
        ID_VIEW_NTFS_BOOT,
        ID_VIEW_FAT_DIR,
        ID_SEARCH,
        ID_SEARCH_AGAIN,
        ID_GOTO,
        ID_BACK,
        ID_LINK,
        ID_HELP,
        ID_ABOUT,
        ID_ENCODING,
        ID_FOLLOW_ENTRY_1,
        ID_FOLLOW_ENTRY_2,
        ID_FOLLOW_ENTRY_3,
        ID_FOLLOW_ENTRY_4,
        ID_JUMP_426,
        ID_FOLLOW_ENTRY,
        ID_DISK_PROPERTIES,
    };
    static constexpr std::int32_t kViewKinds = 7;
    static constexpr std::int32_t kAutoView = -1;
    // The settings value of each view kind.
    static const char16_t* viewName(std::int32_t kind);
    // The kinds whose views exist in this build; the others show as hex.
    static bool viewBuilt(std::int32_t kind);

    de_switcher(std::int32_t initial_kind, FXWindow* parent, da_value disk_handle, std::uint64_t first_sector,
                std::uint64_t sector_count, std::uint64_t current_sector, std::uint32_t byte_offset, FXWindow* owner);
    ~de_switcher() override;

    void create() override;
    void saveToRegistry() override;
    std::int32_t loadFromRegistry() override;

    void createView(std::int32_t kind);
    std::int32_t autoViewKind();
    void jumpTo(std::uint64_t sector);
    bool isJumpTarget(std::uint64_t sector) const;
    void pushHistory();
    // Start of partition-table entry (id - ID_FOLLOW_ENTRY_1) of the current sector.
    std::uint64_t entryTarget(std::uint32_t id);
    bool mayClose();
    void updateSectorLabel();
    void updateOffsetLabel();
    void updateViewLabel();
    void notifyView();
    bool clipboardOffers(FXDragType type);
    // Search again's steps from the shared position; `again` first moves one byte on.
    void searchFrom(bool again);

    // ControlHost
    stddisk* hostDisk() const override { return disk_; }
    std::uint64_t hostFirstSector() const override { return first_sector_; }
    std::uint64_t hostSectorCount() const override { return sector_count_; }
    de_position* hostPosition() override { return &position_; }
    std::int32_t hostViewKind() const override { return kind_; }
    void updateOffsetText() override { updateOffsetLabel(); }
    void updateSectorText() override { updateSectorLabel(); }
    FXWindow* hostWindow() override { return this; }
    UConverter* hostConverter() const override { return converter_; }

    void setStatusLine(FXStatusline* line) { status_line_ = line; }
    void setOffsetLabel(FXLabel* label) { offset_label_ = label; }
    void setViewLabel(FXLabel* label) { view_label_ = label; }
    void setEncodingBox(FXComboBox* box) { encoding_box_ = box; }
    FXStatusline* statusLine() const { return status_line_; }
    FXLabel* offsetLabel() const { return offset_label_; }
    FXLabel* viewLabel() const { return view_label_; }
    FXComboBox* encodingBox() const { return encoding_box_; }

    stddisk* disk() const { return disk_; }
    da_value diskHandle() const { return disk_handle_; }
    std::uint64_t firstSector() const { return first_sector_; }
    std::uint64_t sectorCount() const { return sector_count_; }
    std::uint64_t lastSector() const { return first_sector_ + sector_count_ - 1; }
    de_position& position() { return position_; }
    de_search_request& searchRequest() { return search_; }
    de_file_request& fileRequest() { return file_request_; }
    UConverter* converter() const { return converter_; }
    de_control* view() const { return view_; }
    std::int32_t viewKind() const { return kind_; }
    // The kind the last view switch asked for, before a kind without a view
    // of its own fell back to hex.
    std::int32_t chosenKind() const { return chosen_kind_; }
    de_list& history() { return history_; }
    bool partitionTableFlag() const { return partition_table_flag_ != 0; }
    // Editing is granted: the host lets the editor edit and the disk is writable.
    bool editable() const;
    // The sector at the shared position, cached; readable.
    bool currentReadable();
    // Panels alive.
    static std::int32_t panelCount();

    long onIgnored(FXObject*, FXSelector, void*);
    long onUpdUndo(FXObject*, FXSelector, void*);
    long onCmdUndo(FXObject*, FXSelector, void*);
    long onCmdUndoAll(FXObject*, FXSelector, void*);
    long onCmdSave(FXObject*, FXSelector, void*);
    long onUpdMarkBlock(FXObject*, FXSelector, void*);
    long onCmdMarkBlock(FXObject*, FXSelector, void*);
    long onUpdEditing(FXObject*, FXSelector, void*);
    long onCmdEditing(FXObject*, FXSelector, void*);
    long onCmdOpen(FXObject*, FXSelector, void*);
    long onCmdExit(FXObject*, FXSelector, void*);
    long onUpdView(FXObject*, FXSelector, void*);
    long onCmdView(FXObject*, FXSelector, void*);
    long onUpdSearch(FXObject*, FXSelector, void*);
    long onCmdSearch(FXObject*, FXSelector, void*);
    long onUpdSearchAgain(FXObject*, FXSelector, void*);
    long onCmdSearchAgain(FXObject*, FXSelector, void*);
    long onCmdGoto(FXObject*, FXSelector, void*);
    long onUpdBack(FXObject*, FXSelector, void*);
    long onCmdBack(FXObject*, FXSelector, void*);
    long onCmdHelp(FXObject*, FXSelector, void*);
    long onCmdAbout(FXObject*, FXSelector, void*);
    long onCmdEncoding(FXObject*, FXSelector, void*);
    long onUpdFollowEntry(FXObject*, FXSelector, void*);
    long onCmdFollowEntry(FXObject*, FXSelector, void*);
    long onUpdJump426(FXObject*, FXSelector, void*);
    long onCmdJump426(FXObject*, FXSelector, void*);
    long onCmdFollowCurrentEntry(FXObject*, FXSelector, void*);
    long onCmdDiskProperties(FXObject*, FXSelector, void*);
    long onSelectionLost(FXObject*, FXSelector, void*);
    long onClipboardRequest(FXObject*, FXSelector, void*);

protected:
    de_switcher();

private:
    void freeView();
    // The selection is the panel's or a window's that it owns.
    bool ownsSelection();
    void copyBlock();
    void pasteBlock();
    void fillBlock();
    void writeToFile();
    void readFromFile();
    void fixEntryChs();
    std::uint32_t valueAt426();

    FXStatusline* status_line_ = nullptr;
    FXLabel* offset_label_ = nullptr;
    FXLabel* view_label_ = nullptr;
    FXComboBox* encoding_box_ = nullptr;
    da_value disk_handle_ = 0;
    stddisk* disk_ = nullptr;
    std::uint64_t first_sector_ = 0;
    std::uint64_t sector_count_ = 0;
    de_position position_;
    de_search_request search_;
    UConverter* converter_ = nullptr;
    de_control* view_ = nullptr;
    std::int32_t kind_ = -1;
    std::int32_t chosen_kind_ = -1;
    de_list history_{true};
    de_file_request file_request_;
    std::uint8_t partition_table_flag_ = 0;
    bool counted_ = false;
};

// Enables or disables, checks or unchecks the widget that asked for an update.
void de_update_enable(FXObject* sender, bool enabled);
void de_update_check(FXObject* sender, bool checked);
