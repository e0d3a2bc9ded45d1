// The controller logic every view shares, with a view that records what it
// is asked and a host without a window.
#include <gtest/gtest.h>

#include "diskeditor/control.h"
#include "diskeditor/globals.h"
#include "diskeditor/sector.h"
#include "editor_disk.h"

namespace control_test {

using editortest::EditorDisk;

class RecordingHost : public ControlHost {
public:
    stddisk* hostDisk() const override { return disk; }
    std::uint64_t hostFirstSector() const override { return 0; }
    std::uint64_t hostSectorCount() const override { return 32; }
    de_position* hostPosition() override { return &position; }
    std::int32_t hostViewKind() const override { return 0; }
    void updateOffsetText() override { ++offset_texts; }
    void updateSectorText() override { ++sector_texts; }
    FXWindow* hostWindow() override { return nullptr; }

    stddisk* disk = nullptr;
    de_position position;
    int offset_texts = 0;
    int sector_texts = 0;
};

class RecordingView : public de_control {
public:
    explicit RecordingView(ControlHost* host) : de_control(host) {}
    void repaintView() override { ++repaints; }
    void repaintAt(const de_position&) override {}
    std::int32_t verticalBarWidth() override { return 0; }
    void releaseGrab() override {}
    FXWindow* window() override { return nullptr; }
    void repaintCursor(bool) override {}
    void repaintCursorEverywhere(bool) override {}
    void showCursor(de_form*) override { ++cursor_shows; }
    void selectionRange(de_position&) override {}
    void sectorChanged() override { ++sector_changes; }
    int repaints = 0;
    int cursor_shows = 0;
    int sector_changes = 0;
};

TEST_F(EditorDisk, MovesChangeTheCachedSectorAndShiftAnchorsABlock) {
    open(32);
    RecordingHost host;
    host.disk = disk;
    host.position.init(disk, 4, 10);
    RecordingView view(&host);
    de_controllers().append(&view);
    view.sector();
    ASSERT_NE(de_cache_find(host.position), nullptr);

    // A plain move to the next sector: the old entry goes, the new one comes.
    host.position.advance(510, view.last_sector);
    ASSERT_EQ(host.position.sector, 5u);
    view.positionChanged(nullptr);
    EXPECT_EQ(view.sector_changes, 1);
    EXPECT_EQ(host.sector_texts, 1);
    EXPECT_EQ(de_cache_find(disk, 4), nullptr);
    EXPECT_NE(de_cache_find(disk, 5), nullptr);

    // Shift held: the block runs from where the cursor was.
    view.shift_held = 1;
    host.position.advance(3, view.last_sector);
    view.positionChanged(nullptr);
    EXPECT_TRUE(view.block_complete);
    EXPECT_EQ(view.anchor.sector, 5u);
    EXPECT_EQ(view.anchor.offset, 8u);

    // Another view on the old sector: leaving it asks nothing and keeps it.
    RecordingHost other_host;
    other_host.disk = disk;
    other_host.position.init(disk, 5, 0);
    RecordingView other(&other_host);
    de_controllers().append(&other);
    de_sector* shown = de_sector_of(other_host.position);
    de_position p = other_host.position;
    shown->set_byte(p, 0, static_cast<std::uint8_t>(~image[5 * kSector]), false);
    view.shift_held = 0;
    host.position.init(disk, 5, 0);
    host.position.sector = 6;
    view.positionChanged(nullptr);
    EXPECT_EQ(host.sector_texts, 2);
    EXPECT_EQ(de_cache_find(disk, 5), shown);
    EXPECT_TRUE(shown->has_changes());
    de_controllers().clear();
}

}  // namespace control_test
