#pragma once
// Boot-sector style forms are plain tables of rows: one caption, one field
// (or a small composite of fields) per row, in a two-column matrix.
#include <cstddef>
#include <cstdint>

class fx_form_view;
class FXMatrix;

enum class RowKind : std::uint8_t {
    kText,
    kByte,
    kHexByte,
    kWord,
    kHexWord,
    kDword,
    kHexDword,
    kQword,
    kSerial,
    kVersion
};

struct FormRow {
    std::int32_t offset;
    RowKind kind;
    // Text length in bytes; for a serial, the number of 16-bit words.
    std::int32_t length;
    int caption;
};

// Adds the rows to a new two-column matrix in the view's content frame.
FXMatrix* de_build_form_rows(fx_form_view* view, const FormRow* rows, std::size_t count);
