#pragma once
// The controller part of every editor view: the shared cursor, the block
// marking, the reaction to moves (sector changes with their save question,
// auto-scroll) and the list of the views alive.
#include <cstdint>

#include "diskeditor/records.h"

class FXWindow;
class FXObject;
struct FXTimer;
struct FXChore;
class de_sector;
class de_form;
class stddisk;
struct UConverter;

// What a controller needs of the view switcher that owns it.
class ControlHost {
public:
    virtual ~ControlHost() = default;
    virtual stddisk* hostDisk() const = 0;
    virtual std::uint64_t hostFirstSector() const = 0;
    virtual std::uint64_t hostSectorCount() const = 0;
    virtual de_position* hostPosition() = 0;
    // The kind of the view shown (6: FAT directory).
    virtual std::int32_t hostViewKind() const = 0;
    virtual void updateOffsetText() = 0;
    virtual void updateSectorText() = 0;
    // The switcher as a window: it holds the selection for its views.
    virtual FXWindow* hostWindow() = 0;
    // The code page the views show bytes in; none before one is chosen.
    virtual UConverter* hostConverter() const { return nullptr; }
};

// What a view made by name stands on: no disk and an empty range.
ControlHost& de_no_host();

class de_control : public list_element {
public:
    static constexpr std::int32_t kDirectoryView = 6;
    static constexpr std::uint32_t kAutoScrollChoreId = 15;

    explicit de_control(ControlHost* host);
    ~de_control() override;

    virtual void repaintView() = 0;
    virtual void refresh() { repaintView(); }
    virtual void repaintAt(const de_position& position) = 0;
    virtual std::int32_t verticalBarWidth() = 0;
    virtual bool isSelectionEmpty() { return false; }
    virtual void reset() {}
    virtual void releaseGrab() = 0;
    virtual FXWindow* window() = 0;
    virtual void repaintCursor(bool current) = 0;
    virtual void repaintCursorEverywhere(bool current) = 0;
    virtual void showCursor(de_form* origin) = 0;
    virtual void commitInput() {}
    virtual void sectorChanged() {}
    virtual void selectionRange(de_position& out) = 0;
    virtual void currentPosition(de_position& out);

    de_sector* sector();
    bool sectorReadable();
    void releaseSector();
    void positionChanged(de_form* origin);
    bool changeSector();
    std::uint32_t askSaveSector(de_sector* entry);

    bool hasBlock() const { return block_complete || block_in_progress; }
    void clearBlock();
    void beginBlock();
    void endBlock();
    void finishBlock();
    void toggleBlock();
    void takeSelection();
    bool canCopyBlock();
    bool canCopyField();
    void startAutoScroll(std::int32_t milliseconds, FXObject* target, std::uint32_t id);
    void stopAutoScroll();
    // Closes the editor's window when the editor is the main window.
    void closeEditor();

    stddisk* disk;
    std::uint64_t first_sector;
    std::uint64_t last_sector;
    std::uint64_t sector_count;
    de_position* position;
    de_position anchor;
    std::uint8_t mouse_selecting = 0;
    std::uint8_t block_complete = 0;
    std::uint8_t block_in_progress = 0;
    std::uint8_t shift_held = 0;
    ControlHost* host;
    FXChore* pending_chore = nullptr;
    FXTimer* pending_timer = nullptr;
    std::uint32_t timer_selector = 0;
    std::uint8_t showing_cursor = 0;
    std::uint8_t asking = 0;

private:
    // Without a selection window (no switcher window yet) nothing is held.
    bool holdsSelection() const;
};

// Another view's controller shows that sector of that disk.
bool de_other_view_shows(const de_control* view, const stddisk* disk, std::uint64_t sector);
void de_repaint_all();
void de_clear_all_blocks();
de_sector* de_cache_find_position(const de_position& position);
de_sector* de_cache_find_sector(const stddisk* disk, std::uint64_t sector);
