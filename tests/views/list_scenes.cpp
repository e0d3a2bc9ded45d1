/*
 * Builds two sample widgets for the gallery, a bare column header and a filled list view, each
 * placed at the caller's position in a fixed width. The list view makes its icon and columns in
 * its constructor, so that its rows can be filled by refill(), sorted and selected before anything
 * is created. Rows answer text and icons by column index and hold plain pointers, to literals and
 * to the icon the view owns. Selection comes after the sort because it goes by row index.
 */
#include "list_scenes.h"

#include <memory>
#include <vector>

#include "toolkit/app.h"
#include "toolkit/icon.h"
#include "views/column_header.h"
#include "views/list_view.h"

namespace listscenes {
namespace {

constexpr int32_t kSceneIconSide = 16;
// Colours keep red in the lowest byte: 0xFFA0F0FF below is red FF, green F0, blue A0.
constexpr FXColor kSceneIconFill = 0xFF20A020;  // green
constexpr FXColor kOwnBack = 0xFFA0F0FF;        // light yellow
constexpr FXColor kOwnText = 0xFF900000;        // dark blue

FXQColumn SceneColumn(int32_t id, const char16_t* caption, int32_t width, uint32_t flags) {
    FXQColumn column;
    column.id = id;
    column.caption = FXWString(caption);
    column.width = width;
    column.minWidth = 40;
    column.flags = flags;
    return column;
}

class SceneRow : public FXQListViewItem {
public:
    // The base is initialised first, so cells[0] is read before the vector is moved from; cells
    // needs at least one entry.
    SceneRow(std::vector<const char16_t*> cells, FXIcon* icon)
        : FXQListViewItem(FXWString(cells[0]), icon, 0, nullptr), cells_(std::move(cells)) {}
    bool getCellText(int32_t column, FXWString& text, int32_t) const override {
        // A column outside the given cells answers an empty text and false rather than reading
        // past the vector.
        text = column >= 0 && column < static_cast<int32_t>(cells_.size()) ? FXWString(cells_[column]) : FXWString();
        return !text.isEmpty();
    }
    // Only the Kind column shows the icon.
    bool getCellIcon(int32_t column, FXIcon*& icon) const override {
        icon = column == 3 ? icon_ : nullptr;
        return icon != nullptr;
    }

private:
    std::vector<const char16_t*> cells_;
};

// The view keeps the icon its rows show.
class SceneListView : public FXQListView {
public:
    SceneListView(FXComposite* parent, FXApp* app) : FXQListView(parent, nullptr, 0, LIST_EXTENDEDSELECT) {
        // The icon: a solid square.
        pixels_.resize(static_cast<size_t>(kSceneIconSide) * kSceneIconSide * 4);
        // The lowest byte goes first, so 0xFF20A020 is stored as 20, A0, 20, FF in each pixel.
        for (size_t i = 0; i < pixels_.size(); i += 4)
            for (int byte = 0; byte < 4; ++byte) pixels_[i + byte] = static_cast<uint8_t>(kSceneIconFill >> (8 * byte));
        icon_ = std::make_unique<FXIcon>(app, pixels_.data(), 0, IMAGE_ALPHA | IMAGE_KEEP | IMAGE_OPAQUE,
                                         kSceneIconSide, kSceneIconSide);
        // Columns now, so that the rows can be sorted before the view is created.
        appendColumn(SceneColumn(0, u"Algorithm", 150, FXQColumn::kStretch | FXQColumn::kSortable));
        appendColumn(SceneColumn(1, u"Passes", 70, FXQColumn::kCentreText | FXQColumn::kSortable));
        appendColumn(SceneColumn(2, u"Size", 80, FXQColumn::kRightText));
        appendColumn(SceneColumn(3, u"Kind", 80, FXQColumn::kIconAbove | FXQColumn::kCentreIcon | FXQColumn::kCentreText));
    }
    void create() override {
        icon_->create();
        FXQListView::create();
    }
    void fillItems() override {
        FXIcon* icon = icon_.get();
        appendItem(new SceneRow({u"Zeros, then random data, then verification of every sector", u"2", u"1 KiB",
                                 u"write"},
                                icon));
        appendItem(new SceneRow({u"Gutmann", u"35", u"22 KiB", u"write"}, icon));
        appendItem(new SceneRow({u"German VSITR", u"7", u"4 KiB", u"write"}, icon));
        auto* own = new SceneRow({u"British HMG IS5", u"3", u"3 KiB", u"verify"}, icon);
        own->setBackColor(kOwnBack);
        own->setTextColor(kOwnText);
        appendItem(own);
        appendItem(new SceneRow({u"One pass of zeros", u"1", u"512 B", u"write"}, icon));
        // Index 2 is German VSITR in the order of adding. The disabled state stays with the row,
        // so after the sort it is found at index 1.
        getList()->disableItem(2);
    }

private:
    std::vector<uint8_t> pixels_;
    std::unique_ptr<FXIcon> icon_;
};

}  // namespace

bool BuildHeaderScene(FXComposite* shell, int32_t x, int32_t y) {
    auto* header = new FXQHeader(shell, nullptr, 0, 0x2f000);
    header->appendColumn(SceneColumn(10, u"Name", 100, 0));
    header->appendColumn(SceneColumn(11, u"Size", 80, FXQColumn::kHidden));
    header->appendColumn(SceneColumn(12, u"Type", 80, FXQColumn::kFixed));
    header->appendColumn(SceneColumn(13, u"Created", 90, FXQColumn::kNotOffered));
    header->appendColumn(SceneColumn(14, u"Label", 90, 0));
    header->position(x, y, 400, header->getDefaultHeight());
    return true;
}

bool BuildListViewScene(FXComposite* shell, FXApp* app, int32_t x, int32_t y) {
    auto* view = new SceneListView(shell, app);
    // The columns ask for 150 + 70 + 80 + 80 = 380 pixels; at 400 wide the stretchable first one
    // takes the other 20 and ends at 170.
    view->position(x, y, 400, 200);
    view->refill();
    view->sortByColumn(view->findColumn(0));
    // Sorted: British HMG IS5, German VSITR, Gutmann, One pass of zeros,
    // Zeros...; Gutmann is selected and current.
    view->getList()->setCurrentItem(2);
    view->selectRow(2);
    return true;
}

}  // namespace listscenes
