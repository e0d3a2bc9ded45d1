// The built-in cursor pictures, drawn for this program: black outlines on
// white, so each shape shows on dark and light ground alike.
#include "toolkit/cursor.h"

namespace {

// In these pictures each character is one pixel, which createShape turns into a grey: '#' is 0,
// '%' 127, '*' 192 and '+' 255, while a blank stays transparent. The third row here starts with
// 127, 192 and 0, and its other eight pixels show the ground. All rows of a picture need the same
// length, and that length and the row count have to match its entry in kPictures, here 11 and 19,
// because createShape indexes the rows by those numbers.
const char* const kArrow[] = {
    "#          ",
    "%#         ",
    "%*#        ",
    "%**#       ",
    "%+**#      ",
    "%+***#     ",
    "%++***#    ",
    "%++****#   ",
    "%+++****#  ",
    "%+++*****# ",
    "%++*#######",
    "%+*#+*#    ",
    "%*# %+*#   ",
    "%#  %+*#   ",
    "#    %+*#  ",
    "     %+*#  ",
    "      %+*# ",
    "      %**# ",
    "       ### ",
};

// text I-beam
const char* const kIBeam[] = {
    "+###+###+",
    "++++#++++",
    "   +#+   ",
    "   +#+   ",
    "   +#+   ",
    "   +#+   ",
    "   +#+   ",
    "   +#+   ",
    "   +#+   ",
    "   +#+   ",
    "   +#+   ",
    "   +#+   ",
    "   +#+   ",
    "   +#+   ",
    "   +#+   ",
    "++++#++++",
    "+###+###+",
};

// hourglass, sand in both bulbs
const char* const kHourglass[] = {
    "#############",
    "#############",
    " #+++++++++# ",
    "  #%%%%%%%#  ",
    "  #%%%%%%%#  ",
    "   #%%%%%#   ",
    "   #+++++#   ",
    "    #+++#    ",
    "     #+#     ",
    "     #+#     ",
    "     #+#     ",
    "     #+#     ",
    "     #+#     ",
    "     #%#     ",
    "    #%%%#    ",
    "   #%%%%%#   ",
    "   #%%%%%#   ",
    "  #%%%%%%%#  ",
    "  #%%%%%%%#  ",
    " #%%%%%%%%%# ",
    "#############",
    "#############",
};

// cross hair, open at the centre
const char* const kCross[] = {
    "       +#+       ",
    "       +#+       ",
    "       +#+       ",
    "       +#+       ",
    "       +#+       ",
    "       +#+       ",
    "       +++       ",
    "+++++++++++++++++",
    "######++#++######",
    "+++++++++++++++++",
    "       +++       ",
    "       +#+       ",
    "       +#+       ",
    "       +#+       ",
    "       +#+       ",
    "       +#+       ",
    "       +#+       ",
};

// vertical double arrow
const char* const kUpDown[] = {
    "   +++   ",
    "  ++#++  ",
    " ++###++ ",
    "++#####++",
    "+#######+",
    "++++#++++",
    "   +#+   ",
    "   +#+   ",
    "   +#+   ",
    "   +#+   ",
    "   +#+   ",
    "   +#+   ",
    "   +#+   ",
    "   +#+   ",
    "   +#+   ",
    "++++#++++",
    "+#######+",
    "++#####++",
    " ++###++ ",
    "  ++#++  ",
    "   +++   ",
};

// horizontal double arrow
const char* const kLeftRight[] = {
    "   +++         +++   ",
    "  ++#+         +#++  ",
    " ++##+         +##++ ",
    "++###+++++++++++###++",
    "+###################+",
    "++###+++++++++++###++",
    " ++##+         +##++ ",
    "  ++#+         +#++  ",
    "   +++         +++   ",
};

// four-way arrow
const char* const kMove[] = {
    "          +++          ",
    "         ++#++         ",
    "        ++###++        ",
    "       ++#####++       ",
    "       +#######+       ",
    "       ++++#++++       ",
    "          +#+          ",
    "   +++    +#+    +++   ",
    "  ++#+    +#+    +#++  ",
    " ++##+    +#+    +##++ ",
    "++###++++++#++++++###++",
    "+#####################+",
    "++###++++++#++++++###++",
    " ++##+    +#+    +##++ ",
    "  ++#+    +#+    +#++  ",
    "   +++    +#+    +++   ",
    "          +#+          ",
    "       ++++#++++       ",
    "       +#######+       ",
    "       ++#####++       ",
    "        ++###++        ",
    "         ++#++         ",
    "          +++          ",
};

// circle with a diagonal bar
const char* const kNotAllowed[] = {
    "        ++++        ",
    "     ++++##++++     ",
    "   +++########+++   ",
    "  ++############++  ",
    "  +####++++++####+  ",
    " ++####++   +++##++ ",
    " +######++    +###+ ",
    " +##++###++   ++##+ ",
    "++##+++###++   +##++",
    "+###+ ++###++  +###+",
    "+###+  ++###++ +###+",
    "++##+   ++###+++##++",
    " +##++   ++###++##+ ",
    " +###+    ++######+ ",
    " ++##+++   ++####++ ",
    "  +####++++++####+  ",
    "  ++############++  ",
    "   +++########+++   ",
    "     ++++##++++     ",
    "        ++++        ",
};

// diagonal double arrow, bottom-left to top-right
const char* const kDiagonalRising[] = {
    "       +++++++",
    "       +#####+",
    "       ++++##+",
    "        ++#+#+",
    "       ++#++#+",
    "      ++#+++#+",
    "     ++#++ +++",
    "+++ ++#++     ",
    "+#+++#++      ",
    "+#++#++       ",
    "+#+#++        ",
    "+##++++       ",
    "+#####+       ",
    "+++++++       ",
};

// diagonal double arrow, top-left to bottom-right
const char* const kDiagonalFalling[] = {
    "+++++++       ",
    "+#####+       ",
    "+##++++       ",
    "+#+#++        ",
    "+#++#++       ",
    "+#+++#++      ",
    "+++ ++#++     ",
    "     ++#++ +++",
    "      ++#+++#+",
    "       ++#++#+",
    "        ++#+#+",
    "       ++++##+",
    "       +#####+",
    "       +++++++",
};

// Shape, then size, hot spot and rows; shape 12 draws the hourglass of 4.
const FXCursorPicture kPictures[] = {
    {11, 19, 0, 0, kArrow},
    {9, 17, 4, 7, kIBeam},
    {13, 22, 6, 11, kHourglass},
    {17, 17, 8, 8, kCross},
    {9, 21, 4, 10, kUpDown},
    {21, 9, 10, 4, kLeftRight},
    {23, 23, 11, 11, kMove},
    {20, 20, 10, 9, kNotAllowed},
    {14, 14, 6, 6, kDiagonalRising},
    {14, 14, 7, 6, kDiagonalFalling},
};

}  // namespace

// Finds the picture for a shape number. The result points into the constant table, so it stays
// valid for the whole run and the caller must not free it. Null means there is no such picture:
// the FXCursor constructor then leaves its size fields alone, while createShape ends in fxfatal.
const FXCursorPicture* fxcursorpicture(uint32_t shape) {
    // Both aliases are replaced before the range check, so they are judged and indexed as the
    // shape whose picture they borrow and need no table row of their own.
    if (shape == CURSOR_ARROW) shape = CURSOR_RARROW;
    // The waiting shapes share one drawing, so a change to kHourglass shows in both.
    if (shape == CURSOR_HOURGLASS) shape = CURSOR_WATCH;
    // Both ends matter. The numbers are unsigned, so a shape below the first would wrap to a huge
    // index in the subtraction, and one above the last would read past the table.
    if (shape < CURSOR_RARROW || shape > CURSOR_DIAGONAL_FALLING) return nullptr;
    // The rows of kPictures have to stand in the order of the shape constants, without gaps, since
    // the distance from the first shape is the index. With the hourglass as shape 4, as the
    // table's comment has it, its index is 2. A new shape at the end needs both a row there and a
    // higher upper limit in the check above.
    return &kPictures[shape - CURSOR_RARROW];
}
