#pragma once
// The scrollable area that holds MDI children: it keeps their list and the
// active one (carrying maximisation over when the active child changes),
// tiles and cascades them, activates the next or previous, closes the
// active document or all of them, keeps the window menu's entries up to
// date, and passes every message it does not handle to the active child.
#include <cstdint>

#include "widgets/scroll_area.h"

class FXMDIChild;

class FXMDIClient : public FXScrollArea {
    FX_OBJECT_CLASS(FXMDIClient)

public:
    // Ids of the window menu's entries: a separator and ten windows.
    enum : uint32_t { ID_MDI_WINDOW_SEPARATOR = 65400, ID_MDI_WINDOW_1 = 65401, ID_MDI_WINDOW_10 = 65410 };

    FXMDIClient(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t width = 0,
                int32_t height = 0);
    ~FXMDIClient() override;

    long onDefault(FXObject* sender, FXSelector selector, void* data) override;
    void save(FXStream& store) const override;
    void load(FXStream& store) override;
    void layout() override;
    void recalc() override;
    int32_t getContentWidth() override;
    int32_t getContentHeight() override;
    void moveContents(int32_t x, int32_t y) override;

    long onChanged(FXObject*, FXSelector, void*);
    long onCmdTileHorizontal(FXObject*, FXSelector, void*);
    long onCmdTileVertical(FXObject*, FXSelector, void*);
    long onCmdCascade(FXObject*, FXSelector, void*);
    long onUpdAnyChild(FXObject*, FXSelector, void*);
    long onUpdActiveChild(FXObject*, FXSelector, void*);
    long onUpdActiveChildShown(FXObject*, FXSelector, void*);
    long onCmdActivateNext(FXObject*, FXSelector, void*);
    long onUpdActivateNext(FXObject*, FXSelector, void*);
    long onCmdActivatePrev(FXObject*, FXSelector, void*);
    long onUpdActivatePrev(FXObject*, FXSelector, void*);
    long onCmdClose(FXObject*, FXSelector, void*);
    long onUpdClose(FXObject*, FXSelector, void*);
    long onCmdCloseAll(FXObject*, FXSelector, void*);
    long onUpdWindowSeparator(FXObject*, FXSelector, void*);
    long onCmdWindowSelect(FXObject*, FXSelector, void*);
    long onUpdWindowSelect(FXObject*, FXSelector, void*);

    FXMDIChild* getActiveChild() const { return active_; }
    // Answers whether the active child changed.
    bool setActiveChild(FXMDIChild* child, bool notify = true);
    FXMDIChild* getMDIChildFirst() const { return mdifirst_; }
    FXMDIChild* getMDIChildLast() const { return mdilast_; }
    // The message to every child in list order; 1 when any handled it.
    long forallWindows(FXObject* sender, FXSelector selector, void* data);
    // The same for the children whose target is the document.
    long forallDocWindows(FXObject* document, FXObject* sender, FXSelector selector, void* data);
    void setCascadeX(int32_t step) { cascadex_ = step; }
    void setCascadeY(int32_t step) { cascadey_ = step; }
    int32_t getCascadeX() const { return cascadex_; }
    int32_t getCascadeY() const { return cascadey_; }

protected:
    friend class FXMDIChild;
    FXMDIClient();
    // The list of children, kept by the children's constructor and
    // destructor.
    void linkChild(FXMDIChild* child);
    void unlinkChild(FXMDIChild* child);
    void updateBounds();
    void tile(bool horizontal);

    int32_t cascadex_ = 24;
    int32_t cascadey_ = 24;
    int32_t xmin_ = 0;
    int32_t xmax_ = 0;
    int32_t ymin_ = 0;
    int32_t ymax_ = 0;
    FXMDIChild* mdifirst_ = nullptr;
    FXMDIChild* mdilast_ = nullptr;
    FXMDIChild* active_ = nullptr;
};
