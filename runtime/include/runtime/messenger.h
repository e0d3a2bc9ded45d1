#pragma once
// Messengers: what long-running work uses to ask its user a question, or
// report a message, without knowing how it is shown.
#include <cstdint>

#include "runtime/string.h"

namespace Processor {

// What a messenger asks or reports.
struct MessageRecord {
    std::int32_t key = 0;    // identity of a question, to withdraw it; 0 when not used
    std::uint32_t code = 0;  // facility << 16 | number
    String heading;
    String text;             // further text; may be empty
    std::uint32_t flags = 0;
    String caption;          // empty: the default of the type
    String settings_key;     // where "don't show again" is kept; empty when none
};

// Flag bits of a record.
namespace message_flags {
constexpr std::uint32_t type_mask = 0x7;
constexpr std::uint32_t error = 1;
constexpr std::uint32_t information = 2;
constexpr std::uint32_t question = 3;
constexpr std::uint32_t warning = 4;
constexpr std::uint32_t offer_dont_show = 0x8;
constexpr std::uint32_t also_trace = 0x10;  // the observer traces the message before showing it
// Buttons: one bit each from 0x20 up to 0x20000. The answer to a question
// is one of them, or 0.
constexpr std::uint32_t button_ok = 0x20;
constexpr std::uint32_t button_cancel = 0x40;
constexpr std::uint32_t button_yes = 0x80;
constexpr std::uint32_t button_no = 0x100;
constexpr std::uint32_t button_yes_to_all = 0x200;
constexpr std::uint32_t button_skip = 0x400;
constexpr std::uint32_t button_retry = 0x800;
constexpr std::uint32_t button_ignore = 0x1000;
constexpr std::uint32_t button_ignore_all = 0x2000;
constexpr std::uint32_t first_button = 0x20;
constexpr std::uint32_t last_button = 0x20000;
constexpr std::uint32_t buttons_mask = 0x3FFE0;
// A presentation choice handed to the observer (the default button).
constexpr std::uint32_t choice_1 = 0x100000;
constexpr std::uint32_t choice_2 = 0x200000;
constexpr std::uint32_t choice_3 = 0x400000;
}  // namespace message_flags

// The catalogue label of a button bit ("&" before the accelerator); empty
// for bits without one.
String button_label(std::uint32_t bit);

// The character after a label's first "&": 0 when it has none, 0xFFFF when
// the "&" is its last character.
constexpr char16_t no_accelerator = 0;
constexpr char16_t dangling_accelerator = 0xFFFF;
char16_t label_accelerator(const String& label);

// The labels of the buttons in mask, lower case with their accelerators in
// upper case, joined by "/" ("Ok/Cancel"); "None" when no bit has a label.
String button_list(std::uint32_t mask);

// The heading, a line feed and the text, followed by the offered buttons,
// as the trace log shows a question.
String question_text(const MessageRecord& record);

class Messenger {
public:
    virtual ~Messenger() = default;

    // The lowest offered button whose accelerator is key, ignoring case;
    // 0 when none.
    virtual std::uint32_t KeyToButton(const MessageRecord& record, char32_t key);
    // The chosen button bit, or 0. Blocks the calling thread until answered.
    virtual std::uint32_t Ask(const MessageRecord& record) = 0;
    // Writes the question text to the trace log at the level of the type:
    // error 4, information 2, question and warning 3, others 1.
    virtual void Report(const MessageRecord& record);
    // Writes the question text to the trace log at level 2.
    virtual void LogQuestion(const MessageRecord& record, std::int32_t value);
    // Withdraw open questions; callable from any thread.
    virtual void CancelQuestion(std::int32_t key) = 0;
    virtual void CancelAllQuestions() = 0;
};

// The trace level of a record's type.
std::int32_t report_level(std::uint32_t flags);

}  // namespace Processor
