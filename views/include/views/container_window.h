#pragma once
// A scroll area that holds one root container of elements at content
// position (0, 0) and maps between view, content and element coordinates.
#include <cstdint>

#include "views/container.h"
#include "widgets/scroll_area.h"

class FXQContainerWindow : public FXScrollArea {
    FX_OBJECT_CLASS(FXQContainerWindow)

public:
    FXQContainerWindow(FXWindow* parent, uint32_t options = 0);
    ~FXQContainerWindow() override;

    // The window, then the elements.
    void create() override;
    // The elements, then the window.
    void destroy() override;
    // The scroll area's layout, then the root container gets the window's size.
    void layout() override;
    int32_t getDefaultWidth() override;
    int32_t getDefaultHeight(int32_t width = 0) override;
    void draw(FXDC& dc, const FXRect& rect) override;

    // The element at a point of the window.
    virtual FXQTerminal* elementAt(int32_t x, int32_t y);
    // Content to view coordinates and back.
    virtual void toWindowPoint(FXPoint& point) const;
    virtual void fromWindowPoint(FXPoint& point) const;
    virtual bool hasBackgroundImage();
    // rect: view coordinates.
    virtual void paintBackground(FXDC& dc, const FXRect& rect);

    // Asks for the rectangle (view coordinates) to be painted again; the
    // loop paints it with whatever else waits.
    virtual void repaintRect(int32_t x, int32_t y, int32_t width, int32_t height);
    void repaintWhole() { repaintRect(0, 0, width_, height_); }

    void addElement(FXQTerminal* element) { root_.addChild(element); }
    void removeElement(FXQTerminal* element) { root_.removeChild(element); }
    FXQContainer* getRootContainer() { return &root_; }
    const FXQContainer* getRootContainer() const { return &root_; }

protected:
    FXQContainerWindow();

    FXQContainer root_;
};
