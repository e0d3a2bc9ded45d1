// The FAT directory view's grid: a kind chooser and twelve cells per entry.
#include "diskeditor/dir_view.h"

#include "diskeditor/sector.h"
#include "runtime/message_catalogue.h"
#include "toolkit/message_types.h"
#include "widgets/combo_box.h"
#include "widgets/horizontal_frame.h"
#include "widgets/label.h"
#include "widgets/matrix.h"
#include "widgets/vertical_frame.h"

namespace {

// One handler serves the choosers of all entries; the offset from ID_KIND_FIRST tells it which row
// was changed.
const FXMapEntry kDirViewMap[] = {
    fxMapRange(SEL_COMMAND, fx_de_dir::ID_KIND_FIRST, fx_de_dir::ID_KIND_LAST, &fx_de_dir::onKindChosen),
};

constexpr std::int32_t kDirEntryBytes = 32;
constexpr std::int32_t kDirKinds = 3;
constexpr std::int32_t kDirChooserColumns = 12;
constexpr std::int32_t kDirVisibleKinds = 3;
constexpr std::int32_t kDirByteColumns = 4;
constexpr std::int32_t kDirWordColumns = 6;
constexpr std::int32_t kDirDwordColumns = 10;
// The FAT attribute bits from archive down to read-only. The order has to match the letters below,
// since the header and the check boxes are built from separate loops and line up by position.
constexpr std::uint8_t kDirAttributeMasks[] = {0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
const char16_t* const kDirAttributeLetters[] = {u"A", u"D", u"V", u"S", u"H", u"R"};

// The chooser's item texts, read once.
const FXWString& DirKindName(std::int32_t kind) {
    // Built on the first call, so the message catalogue has to be ready by then. The index is not
    // checked here; callers keep it within 0 to 2.
    static const FXWString names[kDirKinds] = {FXWString(Processor::message_text(1542)),
                                               FXWString(Processor::message_text(890)),
                                               FXWString(Processor::message_text(1698))};
    return names[kind];
}

// Kinds 0 and 2 share the short entry's layout from column 2 onwards. Kind 1 is a long-name entry,
// which uses its bytes differently.
bool DirShortKind(std::int32_t kind) { return kind == 0 || kind == 2; }

}  // namespace

FX_CLASS_RECORD(fx_de_dir, fx_form_view, kDirViewMap, sizeof(kDirViewMap) / sizeof(kDirViewMap[0]))

fx_de_dir::fx_de_dir(FXWindow* parent, de_switcher* switcher) : fx_form_view(parent, switcher) {
    // The extra column is for the kind chooser. The matrix places its children in the order they
    // are made, so the headers below have to come to one for each column, and an empty one stands
    // above the choosers.
    grid_ = addMatrix(content_, 1 + kCells);
    addGridHeader(grid_, FXWString());
    addGridHeader(grid_, FXWString(Processor::message_text(1085)));
    addGridHeader(grid_, FXWString(Processor::message_text(513)));
    // The attribute header takes one grid column but has two levels, a title above a row of
    // letters, so it is built in a frame of its own.
    auto* attributes = new FXVerticalFrame(grid_, LAYOUT_BOTTOM, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    addGridHeader(attributes, FXWString(Processor::message_text(29)));
    FXHorizontalFrame* letters = addRow(attributes);
    for (const char16_t* letter : kDirAttributeLetters)
        addGridHeader(letters, FXWString(letter));
    for (int header : {1544, 191, 322, 1602, 233, 267, 9, 13, 1482})
        addGridHeader(grid_, FXWString(Processor::message_text(header)));

    // The rows follow the kinds of the sector's entries.
    de_sector* current = sector();
    if (current)
        current->classify_entries();
    for (std::int32_t e = 0; e < kEntries; ++e) {
        auto* chooser = new FXComboBox(grid_, kDirChooserColumns, kDirVisibleKinds, this,
                                       ID_KIND_FIRST + static_cast<std::uint32_t>(e), COMBOBOX_STATIC);
        for (std::int32_t k = 0; k < kDirKinds; ++k)
            chooser->appendItem(DirKindName(k));
        chooser->setNumVisible(kDirVisibleKinds);
        choosers_[e] = chooser;
        // Without a sector every row starts as kind 0, a short entry.
        const std::int32_t kind = current ? current->entry_kinds[static_cast<std::size_t>(e)] : 0;
        if (kind >= 0 && kind < kDirKinds)
            chooser->setCurrentItem(kind);
        // The chooser was made just before, so the cells that follow it land in the same grid row.
        buildRow(e, kind, false);
    }
}

void fx_de_dir::create() {
    fx_form_view::create();
    // The first cell stays null if its row had a kind outside the known range, so it is tested
    // before it gets the focus.
    if (cells_[0][0])
        focusQuietly(cells_[0][0]);
}

void fx_de_dir::setCell(std::int32_t entry, std::int32_t column, de_form* field) {
    de_form* old = cells_[entry][column];
    FXWindow* window = field->widget();
    if (old) {
        FXWindow* old_window = old->widget();
        // A new widget is appended at the end of the grid. Moving it directly behind the old one
        // puts it in the right column once the old one is gone.
        window->linkAfter(old_window);
        // Before the view is created, its own create covers the cells as well. Later replacements
        // have to be created one by one.
        if (created())
            window->create();
        cells_[entry][column] = field;
        // Deleted last, because the old widget marks the place for the new one, and by now the
        // table no longer points at it.
        delete old_window;
    } else {
        // With no old cell the widget keeps its place at the end, which is why a row's first build
        // has to go through the columns in order.
        if (created())
            window->create();
        cells_[entry][column] = field;
    }
    ++cells_built_;
}

// Builds one row's cells for the given kind, replacing those already there. A kind out of range
// leaves the row as it is. With keep_rest only columns 0 and 1 are rebuilt, which suits a row that
// already has the short layout.
void fx_de_dir::buildRow(std::int32_t entry, std::int32_t kind, bool keep_rest) {
    if (kind < 0 || kind >= kDirKinds)
        return;
    kinds_[entry] = kind;
    // Entries are 32 bytes each, so entry 3 starts at byte 96 and its size field, at offset 28, is
    // at byte 124.
    const std::int32_t at = kDirEntryBytes * entry;
    FXMatrix* g = grid_;
    // A cell is made in the grid; setCell moves it into the old cell's place.
    auto hex_byte = [&](std::int32_t offset) { return new fx_hex_byte_field(this, at + offset, g, 0, kDirByteColumns); };
    // In a long-name entry byte 0 is the sequence number, 11 the attributes, 12 the type, 13 the
    // checksum of the short name, and 26 the cluster word.
    if (kind == 1) {
        setCell(entry, 0, new fx_lfn(this, at, g));
        setCell(entry, 1, hex_byte(0));
        setCell(entry, 2, hex_byte(11));
        // The checksum byte and the field that goes with it share one grid cell, so they are put
        // in a frame and stored as a single member of the row.
        auto* check = new form_frame(this, g, at + 13, 1, 0);
        check->addMember(new fx_hex_byte_field(this, at + 13, check, 0, kDirByteColumns));
        check->addMember(new fx_short_name_crc(this, at, check));
        setCell(entry, 3, check);
        setCell(entry, 4, new fx_word_field(this, at + 26, g, 0, kDirWordColumns));
        // Long-name entries have no dates or times, but the row still needs a widget in each
        // column or the following rows would shift to the left.
        for (std::int32_t column = 5; column <= 10; ++column)
            setCell(entry, column, new fx_empty(this, g));
        setCell(entry, 11, hex_byte(12));
        return;
    }
    // A short entry has two name cells, while kind 2 uses one field for the whole name and an
    // empty cell to keep the column count.
    if (kind == 0) {
        setCell(entry, 0, new fx_sfn(this, at, 0, g));
        setCell(entry, 1, new fx_sfn(this, at, 1, g));
    } else {
        setCell(entry, 0, new fx_sfn(this, at, 2, g));
        setCell(entry, 1, new fx_empty(this, g));
    }
    if (keep_rest)
        return;
    auto* flags = new form_frame(this, g, at + 11, 1, 0);
    for (std::uint8_t mask : kDirAttributeMasks)
        flags->addMember(new fx_logic(this, at + 11, mask, flags, FXWString()));
    setCell(entry, 2, flags);
    setCell(entry, 3, new fx_dword_field(this, at + 28, g, 0, kDirDwordColumns));
    // It gets the start of the entry rather than an offset, because FAT splits the first cluster
    // number into two words, at 20 and 26.
    setCell(entry, 4, new fx_clu_number(this, at, g, 0, kDirDwordColumns));
    // The date and time pairs follow the FAT layout: last write at 24 and 22, creation at 16 and
    // 14 with its fine part at 13, and last access at 18.
    setCell(entry, 5, new fx_date(this, at + 24, g));
    setCell(entry, 6, new fx_time(this, at + 22, g));
    setCell(entry, 7, new fx_date(this, at + 16, g));
    setCell(entry, 8, new fx_time(this, at + 14, g));
    setCell(entry, 9, new fx_byte_field(this, at + 13, g, 0, kDirByteColumns));
    setCell(entry, 10, new fx_date(this, at + 18, g));
    setCell(entry, 11, hex_byte(12));
}

de_form* fx_de_dir::firstField() {
    walk_at_ = -1;
    return nextField();
}

de_form* fx_de_dir::nextField() {
    // Walks the table row by row with a single index. With twelve cells to a row, index 25 is row
    // 2, column 1. Null cells are skipped.
    while (++walk_at_ < kEntries * kCells) {
        de_form* field = cells_[walk_at_ / kCells][walk_at_ % kCells];
        if (field)
            return field;
    }
    // Parks the index at the end, so further calls keep returning null until firstField or
    // endFields resets it.
    walk_at_ = kEntries * kCells;
    return nullptr;
}

void fx_de_dir::endFields() { walk_at_ = -1; }

void fx_de_dir::collectFields(std::vector<de_form*>& out) {
    for (auto& row : cells_)
        for (de_form* field : row)
            if (field)
                out.push_back(field);
}

void fx_de_dir::sectorChanged() {
    de_sector* current = sector();
    if (!current)
        return;
    // The bytes may have changed what an entry is, so the kinds are worked out afresh before they
    // are compared with the rows.
    current->classify_entries();
    for (std::int32_t e = 0; e < kEntries; ++e) {
        const std::int32_t kind = current->entry_kinds[static_cast<std::size_t>(e)];
        // Rows whose kind is unchanged keep their widgets, which avoids needless rebuilding. Kinds
        // the view has no layout for are passed over too.
        if (kind == kinds_[e] || kind < 0 || kind >= kDirKinds)
            continue;
        // Between short entries and labels only the name columns differ.
        buildRow(e, kind, DirShortKind(kind) && DirShortKind(kinds_[e]));
        choosers_[e]->setCurrentItem(kind);
    }
}

long fx_de_dir::onKindChosen(FXObject*, FXSelector selector, void*) {
    const std::int32_t entry = static_cast<std::int32_t>(fxselid(selector) - ID_KIND_FIRST);
    if (entry < 0 || entry >= kEntries)
        return 1;
    // The choice is found by comparing the shown text with the kind names, so the three names have
    // to differ from one another.
    const FXWString text = choosers_[entry]->getText();
    for (std::int32_t k = 0; k < kDirKinds; ++k)
        if (text == DirKindName(k)) {
            // The chosen kind is also stored in the sector, so its record agrees with the row that
            // is built next.
            if (de_sector* current = sector())
                current->entry_kinds[static_cast<std::size_t>(entry)] = k;
            buildRow(entry, k, false);
            // The rebuilt cells are new widgets, and this brings the form up to date with them.
            refreshForm();
            break;
        }
    return 1;
}
