#pragma once
// Boot sectors and the FAT32 information sector as forms. They only lay out
// their fields; what the sector holds is shown as it is, unchecked.
#include "diskeditor/form_view.h"

class fx_de_fat16 : public fx_form_view {
public:
    fx_de_fat16(FXWindow* parent, de_switcher* switcher);
};

class fx_de_fat32 : public fx_form_view {
public:
    fx_de_fat32(FXWindow* parent, de_switcher* switcher);
};

class fx_de_fs32 : public fx_form_view {
public:
    fx_de_fs32(FXWindow* parent, de_switcher* switcher);
};

class fx_de_ntfs : public fx_form_view {
public:
    fx_de_ntfs(FXWindow* parent, de_switcher* switcher);
};
