#pragma once
// The dialogs of the editing commands: the byte a block is filled with,
// and a file name, file offset and byte count for copying a range into a
// file (save form) or a file into the disk (open form).
#include <cstdint>

#include "diskeditor/dialog_kit.h"
#include "widgets/dialog_box.h"

class FXButton;
class FXTextField;

class de_fill_dlg : public FXDialogBox {
    FX_OBJECT_CLASS(de_fill_dlg)

public:
    enum : std::uint32_t {
        ID_BYTE = 67,
        ID_HELP = 68,
    };

    explicit de_fill_dlg(FXWindow* owner);
    void create() override;
    // The byte, when the field holds a number from 0 to 255.
    bool getValue(std::uint8_t& out) const;

    long onByteChanged(FXObject*, FXSelector, void*);
    long onHelp(FXObject*, FXSelector, void*);

    FXTextField* byteField() const { return byte_; }
    FXButton* okButton() const { return ok_; }

private:
    FXTextField* byte_ = nullptr;
    FXButton* ok_ = nullptr;
};

class fx_file_dlg : public FXDialogBox {
    FX_OBJECT_CLASS(fx_file_dlg)

public:
    enum : std::uint32_t {
        ID_NAME = 67,
        ID_BROWSE = 68,
        ID_OFFSET = 69,
        ID_COUNT = 70,
        ID_HELP = 71,
    };
    enum : std::int32_t { kSaveForm = 0, kOpenForm = 1 };

    // Save form: disk bytes into a file, `default_count` offered.
    fx_file_dlg(FXWindow* owner, de_file_request& request, std::uint32_t default_count);
    // Open form: a file into the disk; the count is the file's size.
    fx_file_dlg(FXWindow* owner, de_file_request& request);
    void create() override;

    // The named file's size; false when it cannot be opened.
    static bool fileSize(const FXWString& name, std::uint64_t* size);

    long onUpdOk(FXObject*, FXSelector, void*);
    long onUpdCount(FXObject*, FXSelector, void*);
    long onNameChanged(FXObject*, FXSelector, void*);
    long onOffsetChanged(FXObject*, FXSelector, void*);
    long onCountChanged(FXObject*, FXSelector, void*);
    long onBrowse(FXObject*, FXSelector, void*);
    long onHelp(FXObject*, FXSelector, void*);

    std::int32_t form() const { return form_; }
    FXTextField* nameField() const { return name_; }
    FXTextField* offsetField() const { return offset_; }
    FXTextField* countField() const { return count_; }
    FXButton* okButton() const { return ok_; }

private:
    void build(std::uint32_t count);
    std::int32_t form_ = kSaveForm;
    de_file_request* request_ = nullptr;
    bool offset_valid_ = true;
    bool count_valid_ = true;
    FXTextField* name_ = nullptr;
    FXTextField* offset_ = nullptr;
    FXTextField* count_ = nullptr;
    FXButton* ok_ = nullptr;
};
