// The texts of the disk-tool application: an error code's, a holder's
// drive letter.
#include <cstring>
#include <iterator>
#include <memory>

#include "da_app_calls.h"
#include "diskviews/da_browser_codes.h"
#include "diskaccess/front.h"
#include "disktools/da_app.h"
#include "runtime/converter.h"
#include "runtime/message_catalogue.h"

namespace {

// The resizer's message codes and their texts.
struct ErrorTextRow {
    int32_t code;
    int message;
};
// Codes without a row, such as 1, 12 or 34, are not an error here: getErrorText goes on to its
// other sources for them.
constexpr ErrorTextRow kErrorTexts[] = {
    {2, Processor::message_number(1465)},  {3, Processor::message_number(1466)},
    {4, Processor::message_number(1475)},  {5, Processor::message_number(1462)},
    {6, Processor::message_number(1463)},  {7, Processor::message_number(1457)},
    {8, Processor::message_number(1467)},  {9, Processor::message_number(1469)},
    {10, Processor::message_number(1473)}, {11, Processor::message_number(1447)},
    {14, Processor::message_number(1446)}, {15, Processor::message_number(1461)},
    {18, Processor::message_number(1451)}, {19, Processor::message_number(1458)},
    {20, Processor::message_number(1459)}, {22, Processor::message_number(1445)},
    {23, Processor::message_number(1452)}, {24, Processor::message_number(1453)},
    {25, Processor::message_number(1448)}, {26, Processor::message_number(1460)},
    {27, Processor::message_number(1444)}, {28, Processor::message_number(1455)},
    {29, Processor::message_number(1454)}, {30, Processor::message_number(1470)},
    {31, Processor::message_number(1474)}, {32, Processor::message_number(1449)},
    {33, Processor::message_number(1468)}, {35, Processor::message_number(1443)},
    {36, Processor::message_number(1464)}, {37, Processor::message_number(1450)},
    {38, Processor::message_number(1472)}, {39, Processor::message_number(1456)},
};

}  // namespace

// Tries its sources in a fixed order: the table by code, the caller's text, the stored error text,
// and last the general message 1471. Code 0 stands for the stored last error; if that is 0 too,
// there is no error and the result is empty.
FXWString FXQDaApp::getErrorText(int32_t code, const char* text) {
    if (code == 0) code = last_error_code_;
    if (code == 0) return FXWString();
    // A row wins over the caller's text: code 5 gives message 1462 even when text is passed along.
    for (const ErrorTextRow& row : kErrorTexts)
        if (row.code == code) return FXWString(Processor::message_text(row.message));
    if (text && *text) {
        // Without a converter the raw bytes are not shown; the stored text or the general message
        // takes over.
        if (std::unique_ptr<Processor::Converter> converter = Processor::CreateConverter(0)) {
            icu::UnicodeString out;
            converter->ToString(out, text, static_cast<int32_t>(std::strlen(text)));
            return FXWString(out);
        }
    }
    if (!last_error_text_.isEmpty()) return last_error_text_;
    return FXWString(Processor::message_text(1471));
}

// The letter can only be asked of the current holder, so the holder is selected first and then
// read.
FXWString FXQDaApp::volumeText(da_value holder, bool with_colon) {
    da_value letter = 0;
    {
        // The commit waits while this runs on the GUI thread: its
        // selection, error and cancel come back as they were.
        disktools::FrontStateKeeper keep;
        // Built after the keeper and so destroyed before it: whatever the frame does as it ends
        // still falls under the keeper.
        disktools::BrowserFrame frame({});
        da_command(DA_HOLDER, holder);
        letter = da_get_value(DA_LETTER);
    }
    FXWString out;
    // A holder without a letter gives an empty text, without even the colon; the value 67 gives
    // "C", or "C:" with with_colon.
    if (letter >= 'A' && letter <= 'Z') {
        out.append(static_cast<char16_t>(letter));
        if (with_colon) out.append(u':');
    }
    return out;
}
