// The FAT16, FAT32 and NTFS boot sectors and the FAT32 information sector.
#include "diskeditor/boot_views.h"

#include <iterator>

#include "form_rows.h"

namespace {

// Lays out four form views for boot and information sectors from constant tables. Each constructor
// builds its fx_form_view base and then hands its table, with the row count taken by std::size, to
// de_build_form_rows, so a field is added or moved in the table alone. A row gives the field's
// byte offset in the sector, how it is shown, and a length that only the text and serial kinds
// use: the text at 3 with length 8 ends where the word at 11 begins.
constexpr FormRow kFat16Rows[] = {
    {3, RowKind::kText, 8, 1110},    {11, RowKind::kWord, 0, 1527},    {13, RowKind::kByte, 0, 1522},
    {14, RowKind::kWord, 0, 1481},   {16, RowKind::kByte, 0, 519},     {17, RowKind::kWord, 0, 1488},
    {19, RowKind::kWord, 0, 1630},   {21, RowKind::kHexByte, 0, 1005}, {22, RowKind::kWord, 0, 521},
    {24, RowKind::kWord, 0, 1523},   {26, RowKind::kWord, 0, 1100},    {28, RowKind::kDword, 0, 832},
    {32, RowKind::kDword, 0, 51},    {36, RowKind::kHexByte, 0, 825},  {37, RowKind::kHexByte, 0, 1476},
    {38, RowKind::kHexByte, 0, 512}, {39, RowKind::kSerial, 2, 1534},  {43, RowKind::kText, 11, 1720},
    {54, RowKind::kText, 8, 586},    {510, RowKind::kHexWord, 0, 55},
};

// The rows from 64 to 82 repeat the FAT16 tail 28 bytes later, because FAT32 has further fields in
// between: 36 becomes 64, the serial at 39 becomes 67 and the text at 54 becomes 82.
constexpr FormRow kFat32Rows[] = {
    {3, RowKind::kText, 8, 1110},     {11, RowKind::kWord, 0, 1527},    {13, RowKind::kByte, 0, 1522},
    {14, RowKind::kWord, 0, 1479},    {16, RowKind::kByte, 0, 519},     {17, RowKind::kWord, 0, 1490},
    {19, RowKind::kWord, 0, 1630},    {21, RowKind::kHexByte, 0, 1005}, {22, RowKind::kWord, 0, 516},
    {24, RowKind::kWord, 0, 1523},    {26, RowKind::kWord, 0, 1100},    {28, RowKind::kDword, 0, 832},
    {32, RowKind::kDword, 0, 51},     {36, RowKind::kDword, 0, 521},    {40, RowKind::kByte, 0, 17},
    {41, RowKind::kVersion, 0, 590},  {43, RowKind::kHexByte, 0, 1476}, {44, RowKind::kDword, 0, 567},
    {48, RowKind::kWord, 0, 560},     {50, RowKind::kWord, 0, 46},      {64, RowKind::kHexByte, 0, 825},
    {65, RowKind::kHexByte, 0, 1476}, {66, RowKind::kHexByte, 0, 512},  {67, RowKind::kSerial, 2, 1534},
    {71, RowKind::kText, 11, 1720},   {82, RowKind::kText, 8, 586},     {510, RowKind::kHexWord, 0, 55},
};

// Nothing is listed between 4 and 484 because the FAT32 layout reserves those bytes.
constexpr FormRow kFs32Rows[] = {
    {0, RowKind::kHexDword, 0, 583}, {484, RowKind::kHexDword, 0, 584}, {488, RowKind::kDword, 0, 575},
    {492, RowKind::kDword, 0, 1094}, {510, RowKind::kHexWord, 0, 55},
};

// The serial row has 4 where the FAT tables have 2: the NTFS serial is 8 bytes long and the FAT
// one 4, so the number goes up by one for every two bytes.
constexpr FormRow kNtfsRows[] = {
    {3, RowKind::kText, 8, 586},      {11, RowKind::kWord, 0, 1527},     {13, RowKind::kByte, 0, 1522},
    {14, RowKind::kWord, 0, 1480},    {16, RowKind::kByte, 0, 520},      {17, RowKind::kWord, 0, 1489},
    {19, RowKind::kWord, 0, 52},      {21, RowKind::kHexByte, 0, 1005},  {22, RowKind::kWord, 0, 522},
    {24, RowKind::kWord, 0, 1523},    {26, RowKind::kWord, 0, 1100},     {28, RowKind::kDword, 0, 832},
    {32, RowKind::kDword, 0, 52},     {36, RowKind::kHexByte, 0, 825},   {37, RowKind::kHexByte, 0, 1477},
    {38, RowKind::kHexWord, 0, 1478}, {40, RowKind::kQword, 0, 51},      {48, RowKind::kQword, 0, 1039},
    {56, RowKind::kQword, 0, 1038},   {64, RowKind::kHexDword, 0, 1040}, {68, RowKind::kHexDword, 0, 846},
    {72, RowKind::kSerial, 4, 1534},  {510, RowKind::kHexWord, 0, 55},
};

}  // namespace

fx_de_fat16::fx_de_fat16(FXWindow* parent, de_switcher* switcher) : fx_form_view(parent, switcher) {
    de_build_form_rows(this, kFat16Rows, std::size(kFat16Rows));
}

fx_de_fat32::fx_de_fat32(FXWindow* parent, de_switcher* switcher) : fx_form_view(parent, switcher) {
    de_build_form_rows(this, kFat32Rows, std::size(kFat32Rows));
}

fx_de_fs32::fx_de_fs32(FXWindow* parent, de_switcher* switcher) : fx_form_view(parent, switcher) {
    de_build_form_rows(this, kFs32Rows, std::size(kFs32Rows));
}

fx_de_ntfs::fx_de_ntfs(FXWindow* parent, de_switcher* switcher) : fx_form_view(parent, switcher) {
    de_build_form_rows(this, kNtfsRows, std::size(kNtfsRows));
}
