#pragma once
// The FAT directory view: sixteen 32-byte entries, one grid row each, read
// as short entries, long-name parts or volume labels.
#include <cstdint>

#include "diskeditor/form_view.h"

class FXComboBox;

class fx_de_dir : public fx_form_view {
    FX_OBJECT_CLASS(fx_de_dir)
public:
    enum : std::uint32_t { ID_KIND_FIRST = 64, ID_KIND_LAST = 79 };
    static constexpr std::int32_t kEntries = 16;
    static constexpr std::int32_t kCells = 12;

    fx_de_dir(FXWindow* parent, de_switcher* switcher);

    void create() override;
    de_form* firstField() override;
    de_form* nextField() override;
    void endFields() override;
    void sectorChanged() override;

    long onKindChosen(FXObject*, FXSelector, void*);

    std::int32_t shownKind(std::int32_t entry) const { return kinds_[entry]; }
    de_form* cell(std::int32_t entry, std::int32_t column) const { return cells_[entry][column]; }
    FXComboBox* chooser(std::int32_t entry) const { return choosers_[entry]; }
    FXMatrix* grid() const { return grid_; }
    // How many cells were made since the view was built, for the drivers.
    std::uint32_t cellsBuilt() const { return cells_built_; }

protected:
    fx_de_dir() = default;

    void collectFields(std::vector<de_form*>& out) override;

private:
    // Builds the entry's row for the kind; with keep_rest only the name columns.
    void buildRow(std::int32_t entry, std::int32_t kind, bool keep_rest);
    // Puts the field in the cell, in the old cell's place among the grid's children.
    void setCell(std::int32_t entry, std::int32_t column, de_form* field);

    FXMatrix* grid_ = nullptr;
    FXComboBox* choosers_[kEntries] = {};
    de_form* cells_[kEntries][kCells] = {};
    std::int32_t kinds_[kEntries] = {};
    std::int32_t walk_at_ = -1;
    std::uint32_t cells_built_ = 0;
};
