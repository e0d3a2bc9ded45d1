#pragma once
// A horizontal range picker: a track standing for `total` value units and
// on it a raised span from `rangeBegin` to `rangeEnd`. By its options the
// user drags the span's start, its end or the whole span, always within a
// least and a greatest span length. Each drag step that changed the span
// tells the target SEL_CHANGED; the integer commands set and read the
// bound edge and the span limits.
#include <cstdint>

#include "widgets/frame.h"

class FXPNGCursor;
struct FXEvent;

inline constexpr uint32_t FOLLOWBOX_RIGHT_GRIP = 0x100000;  // the end can be dragged
inline constexpr uint32_t FOLLOWBOX_LEFT_GRIP = 0x200000;   // the start can be dragged
inline constexpr uint32_t FOLLOWBOX_MOVABLE = 0x400000;     // the whole span can be dragged
inline constexpr uint32_t FOLLOWBOX_MASK = 0x700000;

class FXQFollowBox : public FXFrame {
    FX_OBJECT_CLASS(FXQFollowBox)

public:
    // What a press drags, and the regions of hitTest.
    enum : int32_t {
        kLeftGrip = 0,
        kRightGrip = 1,
        kBody = 2,
        kLeftEnd = 3,
        kRightEnd = 4,
        kNothing = 5,
    };
    // Window flags of a drag.
    static constexpr uint32_t kDragging = 0x2000;
    static constexpr uint32_t kChanged = 0x8000;

    FXQFollowBox(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = 0,
                 int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 0,
                 int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0);
    ~FXQFollowBox() override;

    void create() override;
    void destroy() override;
    void layout() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;

    // Clamp and store one edge, keeping the span length within the
    // limits; true when it changed.
    virtual bool setBegin(uint32_t value);
    virtual bool setEnd(uint32_t value);
    // Called while the start is dragged so far that the span would pass
    // `total`; the argument is what is left right of the start.
    virtual long spanOverflow(uint32_t room);
    // Asked on the button release; false keeps the drag going.
    virtual bool canEndDrag();
    virtual int32_t getMinBodyWidth();
    virtual void drawBody(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    virtual void drawLeftEnd(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    virtual void drawRightEnd(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    virtual void drawGrip(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    virtual void drawTrack(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    // The region under a window point (kLeftGrip .. kNothing).
    virtual int32_t hitTest(int32_t x, int32_t y);
    // Sets the edge the options bind: the start (moving the whole span
    // when it is movable) or, with the right grip alone, the end.
    virtual void setValue(uint32_t value);

    // The start with the left grip or a movable span, else the end.
    uint32_t getValue() const;
    // A greatest length below the least changes nothing.
    void setSpanLimits(uint32_t least, uint32_t greatest);
    void getSpanLimits(uint32_t& least, uint32_t& greatest) const {
        least = min_span_;
        greatest = max_span_;
    }
    void setTotal(uint32_t total);
    uint32_t getTotal() const { return total_; }
    uint32_t getBegin() const { return range_begin_; }
    uint32_t getEnd() const { return range_end_; }
    int32_t getTrackStart() const { return track_start_; }
    int32_t getTrackLength() const { return track_length_; }
    int32_t getSpanX() const { return span_x_; }
    int32_t getSpanWidth() const { return span_width_; }
    int32_t getDragMode() const { return drag_mode_; }
    FXCursor* getOpenHandCursor() const;
    void setTrackColor(FXColor colour);
    FXColor getTrackColor() const { return track_color_; }
    void setFaceColor(FXColor colour);
    FXColor getFaceColor() const { return face_color_; }

    long onMotion(FXObject*, FXSelector, void*);
    long onLeftBtnPress(FXObject*, FXSelector, void*);
    long onLeftBtnRelease(FXObject*, FXSelector, void*);
    long onCmdSetIntValue(FXObject*, FXSelector, void*);
    long onCmdGetIntValue(FXObject*, FXSelector, void*);
    long onCmdSetIntRange(FXObject*, FXSelector, void*);
    long onCmdGetIntRange(FXObject*, FXSelector, void*);

protected:
    FXQFollowBox();

    uint32_t total_ = 20000;
    uint32_t range_begin_ = 10000;
    uint32_t range_end_ = 15000;
    uint32_t min_span_ = 4000;
    uint32_t max_span_ = 20000;
    int32_t left_end_width_ = 10;
    int32_t right_end_width_ = 10;
    int32_t left_grip_width_ = 0;
    int32_t right_grip_width_ = 0;
    int32_t track_start_ = 0;
    int32_t track_length_ = 0;
    int32_t span_x_ = 0;
    int32_t span_width_ = 0;
    int32_t drag_mode_ = kNothing;
    int32_t drag_offset_ = 0;
    FXColor track_color_ = 0;
    FXColor face_color_ = 0;
    FXPNGCursor* drag_cursor_picture_ = nullptr;

private:
    void initFields();
    // Places the span after a layout or a change, repainting what moved.
    void updatePositions();
    // The cursors and drag mode for the pointer at rest over a point.
    void hover(const FXEvent* event);
    // One drag step; true when it changed the span.
    bool dragTo(int32_t x);
    // A raised piece: 1-pixel border, face inside.
    void drawPiece(FXDC& dc, int32_t x, int32_t y, int32_t w, int32_t h);
    bool canDrag() const { return track_length_ > 0 && total_ != 0; }
};
