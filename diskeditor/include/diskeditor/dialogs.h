#pragma once
// The editor's small modal dialogs: go to a sector (as a number or as a
// cylinder, head and sector address), save or discard edited sectors, and
// help texts by code.
#include <cstdint>

#include "diskeditor/records.h"
#include "widgets/dialog_box.h"

class FXButton;
class FXTextField;
class stddisk;
class de_sector;

class de_goto_dlg : public FXDialogBox {
    FX_OBJECT_CLASS(de_goto_dlg)

public:
    enum : std::uint32_t {
        ID_SECTOR = 67,
        ID_CYLINDER = 68,
        ID_HEAD = 69,
        ID_TRACK_SECTOR = 70,
        ID_HELP = 71,
    };

    de_goto_dlg(FXWindow* owner, const de_position& position, std::uint64_t first_sector,
                std::uint64_t last_sector);

    void create() override;
    // The record's current sector from the sector field; offset and flags 0.
    void getPosition(de_position& position) const;

    long onSectorChanged(FXObject*, FXSelector, void*);
    long onAddressChanged(FXObject*, FXSelector, void*);
    long onHelp(FXObject*, FXSelector, void*);

    FXTextField* sectorField() const { return sector_; }
    FXTextField* cylinderField() const { return cylinder_; }
    FXTextField* headField() const { return head_; }
    FXTextField* trackSectorField() const { return track_sector_; }
    FXButton* okButton() const { return ok_; }

private:
    stddisk* disk_;
    std::uint64_t first_;
    std::uint64_t last_;
    FXTextField* sector_ = nullptr;
    FXTextField* cylinder_ = nullptr;
    FXTextField* head_ = nullptr;
    FXTextField* track_sector_ = nullptr;
    FXButton* ok_ = nullptr;
};

class de_save_dlg : public FXDialogBox {
    FX_OBJECT_CLASS(de_save_dlg)

public:
    enum : std::uint32_t {
        ID_SAVE = 67,
        ID_DISCARD = 68,
    };
    // One sector, or (none) every edited sector of the cache.
    de_save_dlg(FXWindow* owner, de_sector* one);

    long onSave(FXObject*, FXSelector, void*);
    long onDiscard(FXObject*, FXSelector, void*);
    long onCancel(FXObject*, FXSelector, void*);

    // 0 write, 1 discard, 2 do nothing.
    std::uint32_t answer = 2;

private:
    long finish(std::uint32_t value);
};

std::uint32_t de_save_dlg_run(FXWindow* owner);
std::uint32_t de_save_dlg_run_one(FXWindow* owner, de_sector* sector);

void de_help_dlg_run(FXWindow* owner, const FXWString& text);
// The help text of a code (0 editor, 1 open, 2 fill, 3 read from file,
// 4 write to file, 5 search, 6 go to); any other code shows nothing.
// False when nothing was shown.
bool de_show_help(FXWindow* owner, std::int32_t code);
// The catalogue number of a help code, -1 for none.
int de_help_message(std::int32_t code);

// Builds a dialog, and lets a driver see it before its loop runs.
void de_set_dialog_observer(void (*observer)(FXDialogBox* dialog));
void de_notify_dialog(FXDialogBox* dialog);
