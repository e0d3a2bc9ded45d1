#pragma once
// The record that describes one column of a list: built on the stack by
// whoever adds the column and copied into the header item that shows it.
// The icon list takes it as its own nested `column` type.
#include <cstdint>

#include "toolkit/wstring.h"

class FXIcon;

struct FXQColumn {
    // Ids of the built-in columns; other ids belong to a list's subclass.
    static constexpr int32_t kNameColumn = 0;
    static constexpr int32_t kDetailsColumn = 0x7ffffffe;
    static constexpr int32_t kCheckColumn = 0x7fffffff;

    // Flags.
    static constexpr uint32_t kCentreText = 0x01;   // centred, over the whole cell
    static constexpr uint32_t kRightText = 0x02;
    static constexpr uint32_t kCentreIcon = 0x04;
    static constexpr uint32_t kRightIcon = 0x08;
    static constexpr uint32_t kIconAbove = 0x10;    // icon on top of the text
    static constexpr uint32_t kStretch = 0x20;      // takes a share of spare width
    static constexpr uint32_t kNeverCut = 0x40;
    static constexpr uint32_t kSortable = 0x100;
    static constexpr uint32_t kCheckShown = 0x200;  // the check-mark column starts visible
    static constexpr uint32_t kHidden = 0x400;      // keeps its place, takes no room
    static constexpr uint32_t kFixed = 0x800;       // cannot be hidden from the menu
    static constexpr uint32_t kNotOffered = 0x1000; // not in the column menu
    static constexpr uint32_t kNoSortMenu = 0x2000;
    static constexpr uint32_t kNumeric = 0x4000;
    static constexpr uint32_t kSortByNumber = 0x8000;
    static constexpr uint32_t kBuiltIn = 0x10000;

    int32_t id = 0;
    int32_t width = -1;     // -1: the minimum width
    int32_t minWidth = -1;  // -1: measured from the contents
    FXWString caption;
    FXIcon* icon = nullptr;  // not owned
    uint32_t flags = 0;
    int32_t sortDirection = 0;  // 0 never sorted, 1 or -1
    FXWString key;              // the settings key; case counts
    uint32_t data = 0;
};
