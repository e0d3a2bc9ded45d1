#pragma once
// The editor's views that draw a range of sectors as one long scrolled
// surface (fx_de_view: keys, mouse selection with auto-scroll, focus and
// grab), and the one such view: the hexadecimal and character dump.
#include <cstdint>

#include "diskeditor/control.h"
#include "widgets/scroll_area.h"

class de_switcher;
class de_sector;

class fx_de_view : public FXScrollArea, public de_control {
    FX_OBJECT_CLASS(fx_de_view)

public:
    enum : std::uint32_t { ID_SCROLL_UP = 62, ID_SCROLL_DOWN = 63 };

    fx_de_view(FXWindow* parent, de_switcher* switcher);
    ~fx_de_view() override;

    // The controller's cursor and auto-scroll, not the area's.
    using de_control::position;
    using de_control::startAutoScroll;
    using de_control::stopAutoScroll;

    bool canFocus() const override { return true; }
    void layout() override;

    // de_control
    void repaintView() override;
    void releaseGrab() override;
    FXWindow* window() override { return this; }

    virtual bool positionAt(std::int32_t x, std::int64_t y, de_position& out) = 0;
    virtual void pointOf(const de_position& position, std::int32_t* x, std::int64_t* y) = 0;
    virtual void clickAt(std::int32_t x, std::int32_t y) = 0;
    virtual void lineDown() = 0;
    virtual void lineUp() = 0;
    virtual void stepRight() = 0;
    virtual void stepLeft() = 0;
    virtual void switchColumn() = 0;
    virtual void revertLeft() = 0;
    virtual void toSectorEnd() = 0;
    virtual void toSectorStart() = 0;
    virtual void pageDown() = 0;
    virtual void toRangeEnd() = 0;
    virtual void pageUp() = 0;
    virtual void toRangeStart() = 0;
    virtual void typeByte(std::uint8_t byte) = 0;

    de_switcher* switcher() const { return switcher_; }

    long onKeyPress(FXObject*, FXSelector, void*);
    long onKeyRelease(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onAutoScrollChore(FXObject*, FXSelector, void*);
    long onScrollUpTimer(FXObject*, FXSelector, void*);
    long onScrollDownTimer(FXObject*, FXSelector, void*);
    long onFocusOut(FXObject*, FXSelector, void*);
    long onUngrabbed(FXObject*, FXSelector, void*);

protected:
    fx_de_view();
    // The viewport's height without the horizontal bar.
    std::int32_t viewportLines() const;

    de_switcher* switcher_ = nullptr;
    bool sync_pending_ = false;
};

class fx_de_hex : public fx_de_view {
    FX_OBJECT_CLASS(fx_de_hex)

public:
    fx_de_hex(FXWindow* parent, de_switcher* switcher);

    void draw(FXDC& dc, const FXRect& rect) override;
    std::int32_t getDefaultWidth() override;
    std::int32_t getContentWidth() override;
    std::int64_t getContentHeightLong() override;

    bool positionAt(std::int32_t x, std::int64_t y, de_position& out) override;
    void pointOf(const de_position& position, std::int32_t* x, std::int64_t* y) override;
    void clickAt(std::int32_t x, std::int32_t y) override;
    void lineDown() override;
    void lineUp() override;
    void stepRight() override;
    void stepLeft() override;
    void switchColumn() override;
    void revertLeft() override;
    void toSectorEnd() override;
    void toSectorStart() override;
    void pageDown() override;
    void toRangeEnd() override;
    void pageUp() override;
    void toRangeStart() override;
    void typeByte(std::uint8_t byte) override;

    void repaintAt(const de_position& position) override;
    std::int32_t verticalBarWidth() override;
    void showCursor(de_form* origin) override;
    void repaintCursor(bool current) override;
    void repaintCursorEverywhere(bool current) override;
    void selectionRange(de_position& out) override;

    // Bytes per line for a window width: at least 1, at most the sector size.
    static std::uint32_t bytesPerLine(std::int32_t width, std::uint32_t sector_size);
    std::uint32_t bytesPerLine() const;
    std::uint32_t linesPerSector() const;
    std::uint32_t sectorSize() const;
    // The line's text as drawn: a caption, or the offset column, two
    // blanks, the byte cells, a blank and the characters.
    std::u16string lineText(std::int64_t line);
    // Whether the byte is inside the selection.
    bool isSelected(const de_position& range, std::uint64_t sector, std::uint32_t offset);

    long onMotion(FXObject*, FXSelector, void*);

protected:
    fx_de_hex() = default;

private:
    void moveBy(bool forward, std::uint64_t n);
    void pageMove(bool down);
};
