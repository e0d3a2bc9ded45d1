#pragma once
// The properties of the disk the editor shows: its texts, geometry,
// capacity and place on its interface, as two columns of labels.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "diskaccess/da_types.h"
#include "toolkit/wstring.h"
#include "widgets/dialog_box.h"

class FXVerticalFrame;

class disk_prop_dlg : public FXDialogBox {
public:
    // Selects the disk in the disk-access front and builds the rows.
    disk_prop_dlg(FXWindow* owner, da_value disk_handle);
    ~disk_prop_dlg() override;

    void layout() override;
    void addRow(const FXWString& name, const FXWString& value);

    // The rows as shown: name and value.
    std::vector<std::pair<FXWString, FXWString>> rows() const;
    // The caption's measured width (0 until the first layout).
    static std::int32_t captionWidth();

private:
    FXVerticalFrame* names_ = nullptr;
    FXVerticalFrame* values_ = nullptr;
};

// Builds the dialog, runs it modally centred on the screen, deletes it.
void disk_prop_dlg_run(FXWindow* owner, da_value disk_handle);

// The interface name of a kind (empty for none or an unknown kind).
FXWString disk_prop_interface_name(std::uint64_t kind);
