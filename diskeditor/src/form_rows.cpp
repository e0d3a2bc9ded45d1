/*
 * Turns a table of row descriptions into a matrix of captioned entry fields on a form view. Each
 * row names its kind, its offset in the sector and the number of its caption in the message
 * catalogue. Simple kinds go to one add method of the view, while serial numbers and versions are
 * put together from several fields in a frame.
 */
#include "form_rows.h"

#include "diskeditor/form_view.h"
#include "runtime/message_catalogue.h"
#include "widgets/horizontal_frame.h"
#include "widgets/vertical_frame.h"
#include "widgets/matrix.h"

namespace {

constexpr std::int32_t kRowByteColumns = 4;
constexpr std::int32_t kRowWordColumns = 6;

FXWString RowCaption(int number) { return FXWString(Processor::message_text(number)); }

}  // namespace

FXMatrix* de_build_form_rows(fx_form_view* view, const FormRow* rows, std::size_t count) {
    // Two columns: the caption and the field, or the frame that holds several fields.
    FXMatrix* matrix = view->addMatrix(view->content(), 2);
    for (std::size_t i = 0; i < count; ++i) {
        const FormRow& row = rows[i];
        const FXWString caption = RowCaption(row.caption);
        switch (row.kind) {
        case RowKind::kText:
            view->addText(matrix, row.offset, row.length, caption);
            break;
        case RowKind::kByte:
            view->addByte(matrix, row.offset, caption);
            break;
        case RowKind::kHexByte:
            view->addHexByte(matrix, row.offset, caption);
            break;
        case RowKind::kWord:
            view->addWord(matrix, row.offset, caption);
            break;
        case RowKind::kHexWord:
            view->addHexWord(matrix, row.offset, caption);
            break;
        case RowKind::kDword:
            view->addDword(matrix, row.offset, caption);
            break;
        case RowKind::kHexDword:
            view->addHexDword(matrix, row.offset, caption);
            break;
        case RowKind::kQword:
            view->addQword(matrix, row.offset, caption);
            break;
        // Here length counts 16-bit words, not bytes. Length 2 at offset 67 gives the word at 69,
        // a dash and the word at 67.
        case RowKind::kSerial: {
            // Most significant word first, as the number is usually written.
            view->addCaption(matrix, caption);
            FXHorizontalFrame* frame = view->addRow(matrix);
            for (std::int32_t w = row.length - 1; w >= 0; --w) {
                view->addField(new fx_hex_word_field(view, row.offset + 2 * w, frame, 0, kRowWordColumns));
                if (w != 0)
                    view->addPlainLabel(frame, FXWString(u"-"));
            }
            break;
        }
        // At offset 42 this shows byte 43, a dot and byte 42. Like the serial row it adds its
        // caption itself, since its fields are created directly.
        case RowKind::kVersion: {
            // Major (the second byte) before minor.
            view->addCaption(matrix, caption);
            FXHorizontalFrame* frame = view->addRow(matrix);
            view->addField(new fx_byte_field(view, row.offset + 1, frame, 0, kRowByteColumns));
            view->addPlainLabel(frame, FXWString(u"."));
            view->addField(new fx_byte_field(view, row.offset, frame, 0, kRowByteColumns));
            break;
        }
        }
    }
    return matrix;
}
