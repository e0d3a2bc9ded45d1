#pragma once
// Text fields of the structure views: bytes through the editor's code page,
// FAT short names and long-name parts.
#include <cstdint>

#include "diskeditor/form_field.h"

class fx_text : public FXTextField, public de_form {
    FX_OBJECT_CLASS(fx_text)
public:
    fx_text(de_control* view, std::int32_t offset, FXWindow* parent, std::int32_t columns, std::uint32_t options);
    FXWindow* widget() override { return this; }
    void setFocus() override;
    void show_form() override;
    void store() override;
    void update_state() override;
    std::uint32_t span() const override { return length; }
    // The shown text of the field's bytes; false when they cannot be shown.
    virtual bool decode(FXWString& out);
    // The bytes the text gives, written; false when nothing may be written.
    virtual void encode(const FXWString& text);

    long onFieldFocusOut(FXObject*, FXSelector, void*);
    long onFieldChanged(FXObject*, FXSelector, void*);
    long onFieldSelectionGained(FXObject*, FXSelector, void*);

    bool readable();
    std::uint8_t changed = 0;
    std::uint32_t length = 0;

protected:
    fx_text() : de_form(nullptr, 0) {}
};

// A short name (kind 0: 8 bytes), its extension (1: 3 bytes at +8) or a volume label (2: 11 bytes).
class fx_sfn : public fx_text {
public:
    fx_sfn(de_control* view, std::int32_t offset, std::int32_t kind, FXWindow* parent, std::uint32_t options = 0);
    bool decode(FXWString& out) override;
    void encode(const FXWString& text) override;
    std::uint32_t span() const override { return 11; }
    std::int32_t cursor_offset() const override { return form_offset + (kind == 1 ? 8 : 0); }
    std::int32_t kind;
};

// The 13 UTF-16 characters of a long-name entry.
class fx_lfn : public fx_text {
public:
    fx_lfn(de_control* view, std::int32_t offset, FXWindow* parent, std::uint32_t options = 0);
    bool decode(FXWString& out) override;
    void encode(const FXWString& text) override;
    std::uint32_t span() const override { return 32; }
    std::int32_t cursor_offset() const override { return form_offset + 1; }
};
