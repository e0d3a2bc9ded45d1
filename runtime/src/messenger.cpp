/*
 * Turns message records into question text and maps keys to buttons. The flags hold one bit for
 * each button; button_label finds the text for a bit in the message catalogue, and an ampersand in
 * that text marks the accelerator. button_list and KeyToButton walk the same range of bits. Report
 * and LogQuestion both trace the text from question_text, the first at a level taken from the
 * message type, the second at level 2.
 */
#include "runtime/messenger.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>

#include "runtime/message_catalogue.h"
#include "runtime/message_code.h"
#include "runtime/trace.h"

namespace Processor {

namespace {

// Ties one button bit to the catalogue number of its label.
struct ButtonLabel {
    std::uint32_t bit;
    int message;
};

constexpr ButtonLabel button_labels[] = {
    {message_flags::button_ok, message_number(127)},
    {message_flags::button_cancel, message_number(94)},
    {message_flags::button_yes, message_number(149)},
    {message_flags::button_no, message_number(124)},
    {message_flags::button_yes_to_all, message_number(132)},
    {message_flags::button_skip, message_number(133)},
    {message_flags::button_retry, message_number(135)},
    {message_flags::button_ignore, message_number(119)},
    {message_flags::button_ignore_all, message_number(120)},
};

// Every bit from the first button through 0x40000, in ascending order.
constexpr std::uint32_t scan_end = 0x40000;

}  // namespace

String button_label(std::uint32_t bit)
{
    for (const ButtonLabel& label : button_labels) {
        if (label.bit == bit)
            return String(message_text(label.message));
    }
    // A bit without an entry gives an empty label, which button_list leaves out and KeyToButton
    // cannot match.
    return String();
}

// Returns the character after the first ampersand, so "&Yes" gives 'Y'. A label with no ampersand
// and one that ends in it give two different marker values.
char16_t label_accelerator(const String& label)
{
    std::int32_t amp = label.indexOf(u'&');
    if (amp < 0)
        return no_accelerator;
    if (amp + 1 >= label.length())
        return dangling_accelerator;
    return label.charAt(amp + 1);
}

String button_list(std::uint32_t mask)
{
    icu::UnicodeString joined;
    for (std::uint32_t bit = message_flags::first_button; bit <= scan_end; bit <<= 1) {
        if (mask & bit) {
            String label = button_label(bit);
            if (!label.isEmpty()) {
                joined += label;
                joined += u'/';
            }
        }
    }
    if (joined.isEmpty())
        return String(u"None");
    // Lower-casing comes before the ampersands are resolved, so that only accelerators end up as
    // capitals: "&Yes/&No/" becomes "&yes/&no/" and then "Yes/No/". Done afterwards, it would undo
    // the capitals.
    joined.toLower(icu::Locale::getDefault());
    String list;
    for (std::int32_t i = 0; i < joined.length(); ++i) {
        char16_t c = joined.charAt(i);
        if (c == u'&' && i + 1 < joined.length()) {
            list += static_cast<char16_t>(u_toupper(joined.charAt(i + 1)));
            ++i;
        } else {
            list += c;
        }
    }
    // Each label was followed by a slash, so the last one is surplus.
    if (list.endsWith(u"/"))
        list.truncate(list.length() - 1);
    return list;
}

String question_text(const MessageRecord& record)
{
    icu::UnicodeString message = record.heading;
    message += u'\n';
    message += record.text;
    // Heading and text travel as one argument, joined by a newline, and the button list as
    // another.
    return String(format_message_text(1036, message, button_list(record.flags)));
}

std::int32_t report_level(std::uint32_t flags)
{
    switch (flags & message_flags::type_mask) {
    case message_flags::error:
        return 4;
    case message_flags::information:
        return 2;
    case message_flags::question:
    case message_flags::warning:
        return 3;
    default:
        return 1;
    }
}

std::uint32_t Messenger::KeyToButton(const MessageRecord& record, char32_t key)
{
    // Both sides are case-folded, so 'y' and 'Y' pick the same button. If two buttons share an
    // accelerator, the lower bit wins; 0 means that no button matched.
    UChar32 wanted = u_foldCase(static_cast<UChar32>(key), U_FOLD_CASE_DEFAULT);
    for (std::uint32_t bit = message_flags::first_button; bit <= scan_end; bit <<= 1) {
        if (!(record.flags & bit))
            continue;
        char16_t accelerator = label_accelerator(button_label(bit));
        // A label without an accelerator matches no key, not even 0.
        if (accelerator == no_accelerator || accelerator == dangling_accelerator)
            continue;
        if (u_foldCase(accelerator, U_FOLD_CASE_DEFAULT) == wanted)
            return bit;
    }
    return 0;
}

void Messenger::Report(const MessageRecord& record)
{
    String text = question_text(record);
    trace_w(report_level(record.flags), message_code_facility(record.code), message_code_number(record.code),
            text.getTerminatedBuffer());
}

void Messenger::LogQuestion(const MessageRecord& record, std::int32_t)
{
    String text = question_text(record);
    trace_w(2, message_code_facility(record.code), message_code_number(record.code), text.getTerminatedBuffer());
}

}  // namespace Processor
