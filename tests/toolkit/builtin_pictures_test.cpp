// Every built-in picture decodes at the size its users expect, with its
// bands (states stacked vertically) of equal height.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "toolkit/builtin_pictures.h"
#include "toolkit/memory.h"
#include "toolkit/png_io.h"

namespace builtin_pictures_test {

namespace {

// One row describes a picture as decoded: the name it is looked up by, its size in pixels and how
// many states it holds. The size is that of the whole picture, not of one state, so
// button_skin.png with 115 rows and 5 bands has states 23 rows high.
struct Expected {
    const char* name;
    int32_t width;
    int32_t height;
    // Must divide the height without remainder and is 1 for a picture without states; 0 is not
    // allowed, as the test divides by it.
    int32_t bands;  // vertically stacked states
};

// Each picture added to data/pictures/ gets its row here.
const Expected kExpected[] = {
    {"cursor_arrow.png", 11, 19, 1},  // default cursor, hot spot 0, 0
    {"cursor_wait.png", 13, 23, 1},   // wait cursor, hot spot 6, 12
    // The default cursors; bitmap cursors are the "bits" pictures.
    {"cursor_hand.png", 17, 21, 1},
    {"cursor_ibeam.png", 7, 21, 1},
    {"cursor_column.png", 27, 25, 1},
    {"cursor_closed_hand.png", 20, 20, 1},
    {"cursor_open_hand.png", 23, 31, 1},  // the follow box's, hot spot 10, 10
    {"cursor_updown.png", 13, 23, 1},
    {"cursor_leftright.png", 25, 17, 1},
    {"cursor_diagonal.png", 19, 19, 1},
    {"cursor_not_allowed.png", 17, 17, 1},
    {"cursor_busy.png", 22, 24, 1},
    {"cursor_bits_row.png", 32, 32, 1},
    {"cursor_bits_cross.png", 32, 32, 1},
    {"cursor_bits_colour.png", 32, 32, 1},
    {"cursor_bits_text_copy.png", 32, 32, 1},
    {"cursor_bits_text_move.png", 32, 32, 1},
    {"cursor_bits_text_link.png", 32, 32, 1},
    {"cursor_bits_picker.png", 32, 32, 1},
    {"cursor_bits_up_right.png", 16, 16, 1},
    {"cursor_bits_up_left.png", 16, 16, 1},
    {"cursor_bits_down_right.png", 16, 16, 1},
    {"cursor_bits_down_left.png", 16, 16, 1},
    {"cursor_bits_magnifier.png", 32, 32, 1},
    // Button skins and the arrow buttons' faces and glyphs (tools/mkbuttons.py).
    {"button_skin.png", 20, 115, 5},
    {"toolbar_button_skin.png", 20, 138, 6},
    {"statusbar_skin.png", 68, 15, 1},  // tools/mkstatusbar.py
    {"arrow_face_down.png", 15, 64, 4},
    {"arrow_glyph_down.png", 7, 24, 4},
    {"arrow_face_up.png", 15, 64, 4},
    {"arrow_glyph_up.png", 7, 24, 4},
    {"arrow_face_left.png", 15, 64, 4},
    {"arrow_glyph_left.png", 6, 28, 4},
    {"arrow_face_right.png", 15, 64, 4},
    {"arrow_glyph_right.png", 6, 28, 4},
    {"arrow_toolbar_face_left.png", 14, 104, 4},
    {"arrow_toolbar_face_right.png", 14, 104, 4},
    {"arrow_toolbar_glyphs.png", 10, 160, 16},
    {"menu_check.png", 16, 48, 3},  // normal, active, disabled
    {"menu_radio.png", 16, 48, 3},
    {"menu_arrow.png", 16, 48, 3},
    // The window menu's icons (tools/mkmdiicons.py).
    {"mdi_close.png", 15, 14, 1},
    {"mdi_maximize.png", 15, 14, 1},
    {"mdi_minimize.png", 15, 14, 1},
    {"mdi_restore.png", 15, 14, 1},
    // The tree's expand boxes: plus, minus, busy (tools/mktreeboxes.py).
    {"tree_boxes.png", 9, 27, 3},
    // The icon list's check boxes and group buttons (tools/mkiconlistpictures.py).
    {"icon_list_checks.png", 16, 192, 12},
    {"icon_list_expanders.png", 9, 27, 3},
    // The skinned theme's table, by index; 17 is the logo resource (tools/mkthemexp.py).
    {"theme_00_frame.png", 11, 62, 2},
    {"theme_01_title.png", 66, 58, 2},
    {"theme_02_title_square.png", 66, 58, 2},
    {"theme_03_close.png", 21, 168, 8},
    {"theme_04_maximize.png", 21, 168, 8},
    {"theme_05_minimize.png", 21, 168, 8},
    {"theme_06_restore.png", 21, 168, 8},
    {"theme_07_radio.png", 16, 128, 8},
    {"theme_08_check.png", 16, 192, 12},
    {"theme_09_arrows.png", 10, 160, 16},
    {"theme_10_scroll_button.png", 17, 272, 16},
    {"theme_11_vtrough.png", 17, 68, 4},
    {"theme_12_htrough.png", 17, 68, 4},
    {"theme_13_vthumb.png", 15, 88, 4},
    {"theme_14_hthumb.png", 22, 60, 4},
    {"theme_15_vgrip.png", 8, 32, 4},
    {"theme_16_hgrip.png", 8, 32, 4},
    {"theme_18_chunk.png", 10, 12, 1},
    {"theme_19_trough.png", 9, 19, 1},
    {"theme_20_header.png", 18, 90, 5},
    {"theme_21_header_rest.png", 4, 17, 1},
    {"theme_22_small_title.png", 66, 38, 2},
    {"theme_23_small_close.png", 13, 104, 8},
    {"theme_24_small_maximize.png", 13, 104, 8},
    {"theme_25_small_minimize.png", 13, 104, 8},
    {"theme_small_restore.png", 13, 104, 8},
    {"theme_26_corner.png", 32, 17, 1},
    {"theme_27_menu_button.png", 15, 64, 4},
    {"theme_28_spare.png", 22, 20, 1},
    {"theme_29_groove.png", 7, 7, 1},
    {"theme_30_spare.png", 21, 55, 1},
    {"theme_31_spare.png", 21, 55, 1},
    {"theme_32_head_up.png", 11, 105, 5},
    {"theme_33_head.png", 11, 105, 5},
    {"color_tab_dial.png", 29, 20, 1},  // tools/mkcoloricons.py
    {"color_tab_rgb.png", 38, 17, 1},
    {"color_tab_hsv.png", 38, 17, 1},
    {"color_tab_cmy.png", 38, 17, 1},
    {"color_tab_list.png", 33, 17, 1},
    {"color_eyedrop.png", 31, 22, 1},
    {"box_information.png", 60, 60, 1},  // tools/mkboxpictures.py
    {"box_warning.png", 60, 60, 1},
    {"box_error.png", 60, 60, 1},
    {"box_confirmation.png", 60, 60, 1},
    {"password_banner.png", 320, 60, 1},
    {"progress_frames.png", 384, 32, 1},
    {"file_computer.png", 16, 48, 3},  // tools/mkfileicons.py
    {"file_network.png", 16, 48, 3},
    {"file_workgroup.png", 16, 48, 3},
    {"file_host.png", 16, 48, 3},
    {"file_document.png", 16, 48, 3},
    {"file_program.png", 16, 48, 3},
    {"file_folder.png", 16, 48, 3},
    {"file_folder_big.png", 16, 48, 3},
    {"file_share.png", 16, 48, 3},
    {"file_removable.png", 16, 48, 3},
    {"file_harddisk.png", 16, 48, 3},
    {"file_netdrive.png", 16, 48, 3},
    {"file_cdrom.png", 16, 48, 3},
    {"disk_progress_strip.png", 448, 32, 1},  // tools/mkdisktoolpictures.py
    {"lock_retry.png", 24, 72, 3},
    {"lock_dismount.png", 24, 72, 3},
    {"lock_continue.png", 24, 72, 3},
    {"lock_cancel.png", 24, 72, 3},
    {"disk_item_computer_16.png", 16, 48, 3},  // tools/mkdiskbrowsericons.py
    {"disk_item_computer_32.png", 32, 96, 3},
    {"disk_item_computer_48.png", 48, 144, 3},
    {"disk_item_disk_16.png", 16, 48, 3},
    {"disk_item_disk_32.png", 32, 96, 3},
    {"disk_item_disk_48.png", 48, 144, 3},
    {"disk_item_primary_16.png", 16, 48, 3},
    {"disk_item_primary_32.png", 32, 96, 3},
    {"disk_item_primary_48.png", 48, 144, 3},
    {"disk_item_primary_active_16.png", 16, 48, 3},
    {"disk_item_primary_active_32.png", 32, 96, 3},
    {"disk_item_primary_active_48.png", 48, 144, 3},
    {"disk_item_primary_hidden_16.png", 16, 48, 3},
    {"disk_item_primary_hidden_32.png", 32, 96, 3},
    {"disk_item_primary_hidden_48.png", 48, 144, 3},
    {"disk_item_logical_16.png", 16, 48, 3},
    {"disk_item_logical_32.png", 32, 96, 3},
    {"disk_item_logical_48.png", 48, 144, 3},
    {"disk_item_logical_hidden_16.png", 16, 48, 3},
    {"disk_item_logical_hidden_32.png", 32, 96, 3},
    {"disk_item_logical_hidden_48.png", 48, 144, 3},
    {"disk_item_free_16.png", 16, 48, 3},
    {"disk_item_free_32.png", 32, 96, 3},
    {"disk_item_free_48.png", 48, 144, 3},
    {"disk_item_extended_16.png", 16, 48, 3},
    {"disk_item_extended_32.png", 32, 96, 3},
    {"disk_item_extended_48.png", 48, 144, 3},
    {"disk_item_reserved_bc_16.png", 16, 48, 3},
    {"disk_item_reserved_bc_32.png", 32, 96, 3},
    {"disk_item_reserved_bc_48.png", 48, 144, 3},
    {"disk_item_mark_16.png", 16, 48, 3},
    {"disk_item_mark_32.png", 32, 96, 3},
    {"disk_item_mark_48.png", 48, 144, 3},
    {"graph_box.png", 60, 116, 2},  // tools/mkgraphviewpictures.py
    {"graph_used_bar.png", 9, 30, 2},
    {"graph_band_mask.png", 9, 9, 1},
    {"graph_band_gloss.png", 9, 18, 2},
    {"graph_disk_box.png", 60, 174, 3},
    {"graph_mark.png", 12, 12, 1},
    {"graph_check_cross.png", 14, 12, 1},
    {"graph_check_disc.png", 13, 13, 1},
    {"graph_select_bar.png", 60, 4, 1},
};

// Works in both directions: each row must have a picture that decodes to the stated size, and each
// built-in picture must have a row.
TEST(BuiltinPictures, SizesAndBands) {
    size_t count = 0;
    const FXBuiltinPicture* pictures = fxbuiltinpictures(&count);
    std::set<std::string> built;
    // Sets drop order and repeats, so the comparison at the end is only about which names exist,
    // not about where a row stands in the table.
    for (size_t i = 0; i < count; ++i) built.insert(pictures[i].name);
    std::set<std::string> listed;
    for (const Expected& expected : kExpected) {
        SCOPED_TRACE(expected.name);
        // The name is noted before the checks, but a failing ASSERT leaves the whole test and not
        // just this round. The set comparison is thus reached only when each listed picture was
        // found and decoded.
        listed.insert(expected.name);
        const FXBuiltinPicture* picture = fxbuiltinpicture(expected.name);
        // Stops here because the next steps read through the pointer.
        ASSERT_NE(picture, nullptr);
        uint8_t* pixels = nullptr;
        int32_t width = 0, height = 0;
        // The reader allocates the pixel buffer and hands it over through the pointer; width and
        // height are filled in by reference. From here the test owns the buffer and has to release
        // it with fxfree.
        ASSERT_TRUE(fxreadpngdata(picture->data, picture->size, &pixels, width, height));
        EXPECT_EQ(width, expected.width);
        EXPECT_EQ(height, expected.height);
        // Remainder 0 means that the states can be cut at equal heights: 138 rows in 6 bands give
        // 23 each, while 139 would leave one row over.
        EXPECT_EQ(height % expected.bands, 0);
        // Cursors must fit the graphics layer's 32 x 32.
        if (std::string(expected.name).rfind("cursor_", 0) == 0) {
            // Searching backwards from position 0 can match only at the start of the name, so the
            // condition above is a prefix test. The largest "bits" cursors are exactly 32 x 32 and
            // sit right on the limit.
            EXPECT_LE(width, 32);
            EXPECT_LE(height, 32);
        }
        // The size checks above are EXPECTs, which carry on after a failure, so the buffer is
        // released even when a size is wrong.
        fxfree(&pixels);
    }
    // The loop goes through the rows only and would pass over a picture added without one; this
    // comparison is what shows it. A row without a picture has already stopped the test at the
    // look-up.
    EXPECT_EQ(built, listed) << "a picture without its row, or a row without its picture";
    // An unknown name is answered with a null pointer, so callers have to check the result before
    // they read from it.
    EXPECT_EQ(fxbuiltinpicture("missing.png"), nullptr);
}

// The menu marks: black shapes in their alpha, the active cell the same as
// the normal one, the disabled cell fainter.
TEST(BuiltinPictures, MenuMarksAreBlackWithAFainterDisabledCell) {
    // The three share one layout, three cells of 16 x 16 stacked as normal, active and disabled,
    // so a single set of loops serves them all.
    for (const char* name : {"menu_check.png", "menu_radio.png", "menu_arrow.png"}) {
        SCOPED_TRACE(name);
        const FXBuiltinPicture* picture = fxbuiltinpicture(name);
        ASSERT_NE(picture, nullptr);
        uint8_t* pixels = nullptr;
        int32_t width = 0, height = 0;
        // The size is not compared here. The loops below count on the 16 x 48 pixels that the rows
        // of kExpected give, so their bounds have to change along with the pictures.
        ASSERT_TRUE(fxreadpngdata(picture->data, picture->size, &pixels, width, height));
        // Sums the alpha of each cell as a measure of how much ink it shows. A fully opaque cell
        // would reach 16 * 16 * 255 = 65280.
        int64_t alpha[3] = {};
        // Gathered over all 768 pixels and checked once after the loops, so a wrong picture gives
        // one failure for each rule instead of hundreds.
        bool black = true, same = true;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                for (int32_t cell = 0; cell < 3; ++cell) {
                    // Pixels are four bytes each, alpha last, in rows without padding. For cell 2,
                    // y 3, x 5 and a width of 16 the index is (2 * 16 + 3) * 16 + 5 = 565, so the
                    // pixel starts at byte 2260.
                    const uint8_t* p = pixels + (static_cast<size_t>((cell * 16 + y) * width + x)) * 4;
                    // Covers fully transparent pixels too: their colour bytes must also be 0,
                    // although they do not show.
                    black = black && p[0] == 0 && p[1] == 0 && p[2] == 0;
                    alpha[cell] += p[3];
                    // The index on the right lacks the cell offset and so points to the same place
                    // in the normal cell: at y 3, x 5, pixel 309 is held against pixel 53. Alpha
                    // is enough, since the colours are already required to be black.
                    if (cell == 1) same = same && p[3] == pixels[(static_cast<size_t>(y * width + x)) * 4 + 3];
                }
        EXPECT_TRUE(black);
        EXPECT_TRUE(same);
        // A blank picture would pass the two checks above, being black and the same in both cells;
        // this one rejects it.
        EXPECT_GT(alpha[0], 16 * 255);  // at least some sixteen pixels' worth
        EXPECT_GT(alpha[2], 0);
        // With the line before, this sets a range: the disabled cell must show something, yet less
        // than half of the normal one. For a normal sum of 8000, anything from 1 to 3999 passes.
        EXPECT_LT(alpha[2], alpha[0] / 2);
        fxfree(&pixels);
    }
}

}  // namespace

}  // namespace builtin_pictures_test
