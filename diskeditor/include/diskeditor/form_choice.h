#pragma once
// The choice, flag, placeholder and button fields of the structure views.
#include <cstdint>

#include "diskeditor/form_field.h"
#include "widgets/button.h"
#include "widgets/check_button.h"
#include "widgets/combo_box.h"

// The partition type byte at the offset, chosen by name.
class fx_partition_type : public FXComboBox, public de_form {
    FX_OBJECT_CLASS(fx_partition_type)
public:
    enum { ID_CHOSEN = 64 };
    fx_partition_type(de_control* view, std::int32_t offset, FXWindow* parent, std::int32_t columns,
                      std::uint32_t options);
    FXWindow* widget() override { return this; }
    void setFocus() override;
    void show_form() override;
    void store() override;
    void update_state() override;
    std::uint32_t span() const override { return 1; }
    // Shows the type's name, or "Unknown"; stores nothing.
    void showType(std::uint8_t type);
    long onFieldFocusOut(FXObject*, FXSelector, void*);

protected:
    fx_partition_type() : de_form(nullptr, 0) {}
};

// The type whose name equals the text, ignoring case; false when none.
bool de_partition_type_of(const FXWString& text, std::uint8_t& type);

// Whether any bit of the mask is set in the byte at the offset.
class fx_logic : public FXCheckButton, public de_form {
    FX_OBJECT_CLASS(fx_logic)
public:
    enum { ID_TOGGLED = 61 };
    fx_logic(de_control* view, std::int32_t offset, std::uint8_t mask, FXWindow* parent, const FXWString& text,
             std::uint32_t options = 0);
    FXWindow* widget() override { return this; }
    void setFocus() override;
    void show_form() override;
    void store() override;
    void unmark() override;
    std::uint32_t span() const override { return 1; }
    long onToggled(FXObject*, FXSelector, void*);
    std::uint8_t mask = 0;

protected:
    fx_logic() : de_form(nullptr, 0) {}
};

// Holds a place in a grid; shows nothing of the sector.
class fx_empty : public FXWindow, public de_form {
public:
    fx_empty(de_control* view, FXWindow* parent);
    FXWindow* widget() override { return this; }
    void store() override { de_form::show_form(); }
    std::int32_t offset() const override { return 0; }
    std::uint32_t span() const override { return 0; }
};

// A push button of a form; shows nothing of the sector.
class fx_button : public FXButton, public de_form {
public:
    fx_button(de_control* view, FXWindow* parent, const FXWString& text, FXObject* target, std::uint32_t id);
    FXWindow* widget() override { return this; }
    void store() override {}
    std::int32_t offset() const override { return 0; }
    std::uint32_t span() const override { return 0; }
};

#include "widgets/horizontal_frame.h"

// Several fields as one: show, store and the marks go to every member.
// The members are the frame's children, so the window tree deletes them.
class form_frame : public FXHorizontalFrame, public de_form {
    FX_OBJECT_CLASS(form_frame)
public:
    form_frame(de_control* view, FXWindow* parent, std::int32_t offset, std::uint32_t span, std::uint32_t options);
    FXWindow* widget() override { return this; }
    // The first member's widget, else the frame.
    FXWindow* memberWindow();
    void show_form() override;
    void store() override;
    void update_state() override;
    void unmark() override;
    void mark() override;
    std::uint32_t span() const override { return frame_span; }
    void set_link(de_form** slot);
    void addMember(de_form* member) { members.append(member); }

    de_list members{false};
    std::uint32_t frame_span = 0;

protected:
    form_frame() : de_form(nullptr, 0) {}
};

// A type byte as a hexadecimal number beside the type's name.
class full_partition_type : public form_frame {
    FX_OBJECT_CLASS(full_partition_type)
public:
    full_partition_type(de_control* view, FXWindow* parent, std::int32_t offset, std::uint32_t span,
                        std::uint32_t options = 0);
    long onByteChanged(FXObject*, FXSelector, void*);
    long onTypeChosen(FXObject*, FXSelector, void*);

    fx_hex_byte_field* byte_field = nullptr;
    fx_partition_type* chooser = nullptr;

protected:
    full_partition_type() = default;
};
