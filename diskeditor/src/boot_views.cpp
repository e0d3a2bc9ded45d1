// The FAT16, FAT32 and NTFS boot sectors and the FAT32 information sector.
#include "diskeditor/boot_views.h"

#include <iterator>

#include "form_rows.h"

namespace {

using boot_row = de_row_kind;

constexpr de_form_row kFat16Rows[] = {
    {3, boot_row::text, 8, 1110},     {11, boot_row::word, 0, 1527},     {13, boot_row::byte, 0, 1522},   {14, boot_row::word, 0, 1481},
    {16, boot_row::byte, 0, 519},     {17, boot_row::word, 0, 1488},     {19, boot_row::word, 0, 1630},   {21, boot_row::hex_byte, 0, 1005},
    {22, boot_row::word, 0, 521},     {24, boot_row::word, 0, 1523},     {26, boot_row::word, 0, 1100},   {28, boot_row::dword, 0, 832},
    {32, boot_row::dword, 0, 51},     {36, boot_row::hex_byte, 0, 825},  {37, boot_row::hex_byte, 0, 1476}, {38, boot_row::hex_byte, 0, 512},
    {39, boot_row::serial, 2, 1534},  {43, boot_row::text, 11, 1720},    {54, boot_row::text, 8, 586},    {510, boot_row::hex_word, 0, 55},
};

constexpr de_form_row kFat32Rows[] = {
    {3, boot_row::text, 8, 1110},     {11, boot_row::word, 0, 1527},     {13, boot_row::byte, 0, 1522},   {14, boot_row::word, 0, 1479},
    {16, boot_row::byte, 0, 519},     {17, boot_row::word, 0, 1490},     {19, boot_row::word, 0, 1630},   {21, boot_row::hex_byte, 0, 1005},
    {22, boot_row::word, 0, 516},     {24, boot_row::word, 0, 1523},     {26, boot_row::word, 0, 1100},   {28, boot_row::dword, 0, 832},
    {32, boot_row::dword, 0, 51},     {36, boot_row::dword, 0, 521},     {40, boot_row::byte, 0, 17},     {41, boot_row::version, 0, 590},
    {43, boot_row::hex_byte, 0, 1476}, {44, boot_row::dword, 0, 567},    {48, boot_row::word, 0, 560},    {50, boot_row::word, 0, 46},
    {64, boot_row::hex_byte, 0, 825}, {65, boot_row::hex_byte, 0, 1476}, {66, boot_row::hex_byte, 0, 512}, {67, boot_row::serial, 2, 1534},
    {71, boot_row::text, 11, 1720},   {82, boot_row::text, 8, 586},      {510, boot_row::hex_word, 0, 55},
};

constexpr de_form_row kFs32Rows[] = {
    {0, boot_row::hex_dword, 0, 583}, {484, boot_row::hex_dword, 0, 584}, {488, boot_row::dword, 0, 575},
    {492, boot_row::dword, 0, 1094},  {510, boot_row::hex_word, 0, 55},
};

constexpr de_form_row kNtfsRows[] = {
    {3, boot_row::text, 8, 586},      {11, boot_row::word, 0, 1527},     {13, boot_row::byte, 0, 1522},   {14, boot_row::word, 0, 1480},
    {16, boot_row::byte, 0, 520},     {17, boot_row::word, 0, 1489},     {19, boot_row::word, 0, 52},     {21, boot_row::hex_byte, 0, 1005},
    {22, boot_row::word, 0, 522},     {24, boot_row::word, 0, 1523},     {26, boot_row::word, 0, 1100},   {28, boot_row::dword, 0, 832},
    {32, boot_row::dword, 0, 52},     {36, boot_row::hex_byte, 0, 825},  {37, boot_row::hex_byte, 0, 1477}, {38, boot_row::hex_word, 0, 1478},
    {40, boot_row::qword, 0, 51},     {48, boot_row::qword, 0, 1039},    {56, boot_row::qword, 0, 1038},  {64, boot_row::hex_dword, 0, 1040},
    {68, boot_row::hex_dword, 0, 846}, {72, boot_row::serial, 4, 1534},  {510, boot_row::hex_word, 0, 55},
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
