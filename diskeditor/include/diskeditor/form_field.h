#pragma once
// The fields of the structure views: the binding of a widget to bytes of the
// view's cached sector, and the number fields built on a text field.
#include <cstdint>

#include "diskeditor/records.h"
#include "widgets/text_field.h"

class de_control;
class de_sector;

class de_form;
// A field took the keyboard focus: the cursor goes to it (form views only).
void de_form_focus_gained(de_form* field);

// What every field of a form adds beside its widget.
class de_form : public list_element {
public:
    de_form(de_control* view, std::int32_t offset) : view(view), form_offset(offset) {}
    ~de_form() override = default;
    virtual FXWindow* widget() = 0;
    FXWindow* window() { return widget(); }
    // Shows the value again, then the linked field.
    virtual void show_form();
    // Takes the widget's contents into the sector.
    virtual void store() = 0;
    virtual void unmark();
    virtual void update_state() {}
    virtual void mark();
    virtual std::int32_t offset() const { return form_offset; }
    // Bytes covered from offset(); 0 never follows the cursor.
    virtual std::uint32_t span() const = 0;
    // Where the cursor goes when the field takes the focus.
    virtual std::int32_t cursor_offset() const { return offset(); }

    void showLinked();

    de_control* view;
    std::int32_t form_offset;
    de_form** link = nullptr;
};

// A number text field; stores on focus out.
class de_number : public FXTextField, public de_form {
    FX_OBJECT_CLASS(de_number)
public:
    enum { ID_FIELD = 79 };
    de_number(de_control* view, std::int32_t offset, FXWindow* parent, std::uint32_t options, std::int32_t columns);

    FXWindow* widget() override { return this; }
    // Taking the focus moves the view's cursor to the field.
    void setFocus() override;
    void show_form() override { show_value(); }
    void store() override { store_text(); }
    void update_state() override;
    std::uint32_t span() const override { return byte_span(); }

    virtual void show_value();
    virtual void store_text();
    virtual std::uint32_t max_value() const = 0;
    virtual std::uint64_t min_value() const { return 0; }
    virtual FXWString format_value(std::uint64_t value) const = 0;
    virtual std::uint64_t read_value() = 0;
    virtual void write_value(std::uint64_t value) = 0;
    virtual std::uint32_t byte_span() const = 0;
    std::int32_t cursor_offset() const override { return form_offset; }

    // Whether the view's sector can be read now.
    bool readable();
    // The view's cached sector data, or null.
    const std::uint8_t* bytes();
    // The bytes at `at` fit in the sector.
    bool fits(std::int32_t at, std::uint32_t count);

    long onFieldFocusOut(FXObject*, FXSelector, void*);
    long onFieldChanged(FXObject*, FXSelector, void*);
    long onFieldSelectionGained(FXObject*, FXSelector, void*);

    std::uint8_t changed = 0;

protected:
    de_number() = default;
};

// The width of a column: the widest of 0-9, A-F, H and X in the normal font.
std::int32_t de_field_char_width(FXApp* app);
FXWString de_format_decimal(std::uint64_t value);
// "0%llXh": 00h, 0FFh, 01000h.
FXWString de_format_hex(std::uint64_t value);

class fx_byte_field : public de_number {
public:
    fx_byte_field(de_control* view, std::int32_t offset, FXWindow* parent, std::uint32_t options = 0,
                  std::int32_t columns = 4)
        : de_number(view, offset, parent, options, columns) {}
    std::uint32_t max_value() const override { return 0xFF; }
    FXWString format_value(std::uint64_t value) const override { return de_format_decimal(value); }
    std::uint64_t read_value() override;
    void write_value(std::uint64_t value) override;
    std::uint32_t byte_span() const override { return 1; }
};

class fx_hex_byte_field : public fx_byte_field {
public:
    using fx_byte_field::fx_byte_field;
    FXWString format_value(std::uint64_t value) const override { return de_format_hex(value); }
};

class fx_word_field : public de_number {
public:
    fx_word_field(de_control* view, std::int32_t offset, FXWindow* parent, std::uint32_t options = 0,
                  std::int32_t columns = 6)
        : de_number(view, offset, parent, options, columns) {}
    std::uint32_t max_value() const override { return 0xFFFF; }
    FXWString format_value(std::uint64_t value) const override { return de_format_decimal(value); }
    std::uint64_t read_value() override;
    void write_value(std::uint64_t value) override;
    std::uint32_t byte_span() const override { return 2; }
};

class fx_hex_word_field : public fx_word_field {
public:
    using fx_word_field::fx_word_field;
    FXWString format_value(std::uint64_t value) const override { return de_format_hex(value); }
};

class fx_dword_field : public de_number {
public:
    fx_dword_field(de_control* view, std::int32_t offset, FXWindow* parent, std::uint32_t options = 0,
                   std::int32_t columns = 10)
        : de_number(view, offset, parent, options, columns) {}
    std::uint32_t max_value() const override { return 0xFFFFFFFFu; }
    FXWString format_value(std::uint64_t value) const override { return de_format_decimal(value); }
    std::uint64_t read_value() override;
    void write_value(std::uint64_t value) override;
    std::uint32_t byte_span() const override { return 4; }
};

class fx_hex_dword_field : public fx_dword_field {
public:
    using fx_dword_field::fx_dword_field;
    FXWString format_value(std::uint64_t value) const override { return de_format_hex(value); }
};

class fx_qword_field : public de_number {
public:
    fx_qword_field(de_control* view, std::int32_t offset, FXWindow* parent, std::uint32_t options = 0,
                   std::int32_t columns = 20)
        : de_number(view, offset, parent, options, columns) {}
    std::uint32_t max_value() const override { return 0; }  // no range test
    FXWString format_value(std::uint64_t value) const override { return de_format_decimal(value); }
    std::uint64_t read_value() override;
    void write_value(std::uint64_t value) override;
    std::uint32_t byte_span() const override { return 8; }
};

// Read-only: a value computed from the cached sector.
class fx_static_byte : public fx_hex_byte_field {
public:
    using Function = std::uint8_t (*)(const std::uint8_t* sector);
    fx_static_byte(de_control* view, Function compute, FXWindow* parent, std::uint32_t options = 0);
    std::uint64_t read_value() override;
    void store_text() override { show_value(); }
    std::int32_t offset() const override { return 0; }
    std::uint32_t byte_span() const override { return 0; }
    Function compute;
};

class fx_static_word : public fx_word_field {
public:
    using Function = std::uint16_t (*)(int);
    fx_static_word(de_control* view, Function compute, FXWindow* parent, std::uint32_t options = 0);
    std::uint64_t read_value() override { return compute(0); }
    void store_text() override { show_value(); }
    std::int32_t offset() const override { return 0; }
    std::uint32_t byte_span() const override { return 0; }
    Function compute;
};

// The VFAT checksum of the short name after a long-name entry at the offset.
class fx_short_name_crc : public fx_hex_byte_field {
public:
    fx_short_name_crc(de_control* view, std::int32_t offset, FXWindow* parent, std::uint32_t options = 0);
    std::uint64_t read_value() override;
    void store_text() override { show_value(); }
    std::int32_t offset() const override { return 0; }
    std::uint32_t byte_span() const override { return 0; }
};

// FAT32 first cluster of the directory entry at the offset: words at +20 and +26.
class fx_clu_number : public fx_dword_field {
public:
    using fx_dword_field::fx_dword_field;
    std::uint64_t read_value() override;
    void write_value(std::uint64_t value) override;
    std::int32_t offset() const override { return form_offset + 20; }
    std::uint32_t byte_span() const override { return 8; }
    std::int32_t cursor_offset() const override { return form_offset + 20; }
};

// One part of the packed CHS address in the three bytes after the offset.
class PackField : public fx_dword_field {
public:
    enum Component { kCylinder, kHead, kSector };
    PackField(de_control* view, std::int32_t offset, FXWindow* parent, Component which, std::uint32_t options,
              std::int32_t columns);
    std::uint32_t max_value() const override { return which_ == kCylinder ? 0xFFFFFFFFu : 0xFF; }
    std::uint64_t read_value() override;
    void write_value(std::uint64_t value) override;

private:
    Component which_;
};

class fx_pack_cylinder : public PackField {
public:
    fx_pack_cylinder(de_control* view, std::int32_t offset, FXWindow* parent, std::uint32_t options = 0,
                     std::int32_t columns = 5)
        : PackField(view, offset, parent, kCylinder, options, columns) {}
};

class fx_pack_head : public PackField {
public:
    fx_pack_head(de_control* view, std::int32_t offset, FXWindow* parent, std::uint32_t options = 0,
                 std::int32_t columns = 4)
        : PackField(view, offset, parent, kHead, options, columns) {}
};

class fx_pack_sector : public PackField {
public:
    fx_pack_sector(de_control* view, std::int32_t offset, FXWindow* parent, std::uint32_t options = 0,
                   std::int32_t columns = 4)
        : PackField(view, offset, parent, kSector, options, columns) {}
};

// The expected record checksum and its length, for the partition-table view.
std::uint8_t mbr_check_byte(const std::uint8_t* sector);
std::uint16_t mbr_check_length(int);

// The width of "0" in the normal font, for the date and time fields.
std::int32_t de_digit_width(FXApp* app);

// A FAT date word (day, month, year - 1980) in the editor's date format.
class fx_date : public fx_word_field {
public:
    fx_date(de_control* view, std::int32_t offset, FXWindow* parent, std::uint32_t options = 0);
    FXWString format_value(std::uint64_t value) const override;
    void store_text() override;
    // The word a text gives; false for a text the format or calendar refuses.
    virtual bool parse_word(const FXWString& text, std::uint16_t& word) const;
};

// A FAT time word (seconds / 2, minutes, hours) in the editor's time format.
class fx_time : public fx_date {
public:
    using fx_date::fx_date;
    FXWString format_value(std::uint64_t value) const override;
    bool parse_word(const FXWString& text, std::uint16_t& word) const override;
};
