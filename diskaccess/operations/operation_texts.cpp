/*
 * Turns settings of the current holder into short texts and encodes a label back into bytes for
 * da_command. Values come from da_get_value, so the result of several functions depends on which
 * holder was selected before the call. The functions that fill a raw buffer return the full length
 * of the text, which may exceed the capacity; the variants that fill a String wrap them and clamp
 * that length. Texts that need words take them from the message catalogue by number.
 */
#include "operations/operation_texts.h"

#include "diskaccess/da_param.h"
#include "diskaccess/disk_objects.h"
#include "diskaccess/front.h"
#include "front/fs_info.h"
#include "tables/partition_types.h"
#include "runtime/converter.h"
#include "runtime/message_catalogue.h"
#include "runtime/message_format.h"
#include "runtime/trace.h"

#include <algorithm>
#include <cstring>
#include <memory>

// A null text is traced as an empty line. With a count of zero or null arguments the text is taken
// literally, so braces in it are not read as placeholders.
void trace_message(std::int32_t level, std::uint32_t facility, std::uint32_t number, std::uint32_t extra,
                   const char16_t* text, const Processor::FormatValue* arguments, std::int32_t count) {
    Processor::String line;
    if (text) {
        if (count != 0 && arguments) {
            Processor::MessageFormatICU format;
            format.Format(line, icu::UnicodeString(text), arguments, count);
        } else {
            line = icu::UnicodeString(text);
        }
    }
    Processor::trace_w(level, facility, number, line.getTerminatedBuffer(), extra);
}

void trace_message(std::int32_t level, std::uint32_t facility, std::uint32_t number, std::uint32_t extra,
                   const char16_t* text, std::int32_t value, const Processor::String& string) {
    const Processor::FormatValue arguments[] = {Processor::FormatValue::Int32(value),
                                                Processor::FormatValue::Text(&string)};
    trace_message(level, facility, number, extra, text, arguments, 2);
}

namespace DaProcessor {

namespace {

// Labels of Linux file systems and of FAT are 8-bit texts in code pages of
// their own; everything else is taken byte for byte.
std::unique_ptr<Processor::Converter> label_converter(std::int32_t index) {
    std::unique_ptr<Processor::Converter> c;
    if (index >= 1 && index <= 3)
        c = Processor::CreateConverter(3);
    else if (index == 6 || index == 7)
        c = Processor::CreateConverter(2);
    // Reached both for an index without a code page of its own and when creating the converter
    // gave null.
    if (!c)
        c = Processor::CreateFastConverter();
    return c;
}

// Reading and writing both test this before they ask for a converter; such labels hold two bytes
// per unit, low byte first.
bool is_utf16_label(std::int32_t index) { return index == 4; }

// Copies at most capacity units, with a NUL when there is room; returns length.
std::int32_t copy_out(char16_t* buffer, std::int32_t capacity, const icu::UnicodeString& text) {
    // The length returned is that of the whole text, not of what was copied. Five units into a
    // capacity of 3 copy three, write no NUL and return 5; a capacity of 6 leaves room for the NUL
    // at index 5.
    const std::int32_t length = text.length();
    if (buffer && capacity > 0) {
        const std::int32_t n = std::min(capacity, length);
        text.extract(0, n, buffer);
        if (n < capacity)
            buffer[n] = 0;
    }
    return length;
}

Processor::NumberFormat& decimal_format() {
    // Built on the first call and kept, so the returned reference stays usable between calls.
    static std::unique_ptr<Processor::NumberFormat> format = Processor::CreateNumberFormat(false);
    return *format;
}

Processor::String hex_text(std::uint8_t value) {
    Processor::NumberFormatHEX hex(16);
    Processor::String out;
    hex.Format(out, Processor::FormatValue::Int32(value));
    return out;
}

}  // namespace

// A null label or a negative index stands for the current holder's own value. The index must be
// settled before the limit is asked for, since the limit depends on it.
std::int32_t GetLabelText(char16_t* buffer, std::int32_t capacity, const std::uint8_t* label,
                          std::int32_t fs_index) {
    if (!label)
        label = reinterpret_cast<const std::uint8_t*>(da_get_value(DA_LABEL));
    if (fs_index < 0)
        fs_index = static_cast<std::int32_t>(da_get_value(DA_FS_INDEX));
    std::int32_t length = static_cast<std::int32_t>(std::min<std::uint32_t>(da_label_limit(fs_index), 64));
    // A length of zero keeps both trimming loops from reading through the null pointer.
    if (!label)
        length = 0;
    if (is_utf16_label(fs_index)) {
        std::int32_t units = length / 2;
        auto unit = [&](std::int32_t i) {
            return static_cast<char16_t>(label[2 * i] | label[2 * i + 1] << 8);
        };
        // Trailing units up to the space (0x20) are padding. The whole unit is compared, not its
        // bytes, so a final U+0100 stays although its low byte is zero.
        while (units > 0 && unit(units - 1) < 0x21)
            --units;
        if (buffer && capacity > 0) {
            const std::int32_t n = std::min(capacity, units);
            for (std::int32_t i = 0; i < n; ++i)
                buffer[i] = unit(i);
            if (units < capacity)
                buffer[units] = 0;
        }
        return units;
    }
    // An 11-byte label of "DISK" and seven spaces shrinks from 11 to 4; spaces inside the name
    // stay.
    while (length > 0 && label[length - 1] < 0x21)
        --length;
    if (length == 0) {
        if (buffer && capacity > 0)
            buffer[0] = 0;
        return 0;
    }
    icu::UnicodeString text;
    label_converter(fs_index)->ToString(text, reinterpret_cast<const char*>(label), length);
    return copy_out(buffer, capacity, text);
}

std::int32_t LabelText(Processor::String& out) {
    char16_t buffer[64];
    // The clamp matters because the reported length may exceed the buffer. A label that fills all
    // 64 units has no NUL, so the length is passed explicitly.
    const std::int32_t length = std::min<std::int32_t>(GetLabelText(buffer, 64), 64);
    out.setTo(buffer, length);
    return length;
}

void SetLabelText(const Processor::String& text) {
    const auto index = static_cast<std::int32_t>(da_get_value(DA_FS_INDEX));
    const std::int32_t limit = static_cast<std::int32_t>(std::min<std::uint32_t>(da_label_limit(index), 64));
    if (limit == 0)
        return;
    // Bytes after a short text stay zero, which GetLabelText trims off again.
    std::uint8_t label[64] = {};
    if (is_utf16_label(index)) {
        // Both bytes of a unit must fit below the limit: with a limit of 5, units 0 and 1 are
        // written and unit 2, needing byte 5, is not.
        for (std::int32_t i = 0; i < text.length() && 2 * i + 1 < limit; ++i) {
            label[2 * i] = static_cast<std::uint8_t>(text.charAt(i) & 0xFF);
            label[2 * i + 1] = static_cast<std::uint8_t>(text.charAt(i) >> 8);
        }
    } else {
        label_converter(index)->FromUnicode(reinterpret_cast<char*>(label), limit, text.getBuffer(),
                                            text.length());
    }
    // The command keeps its own copy of the 64 bytes.
    da_command(DA_LABEL, reinterpret_cast<da_value>(label));
}

char16_t DriveLetter(std::uint32_t identity) {
    SettingsFrame frame;
    da_command(DA_HOLDER, identity);
    // The error is read after DA_HOLDER because it tells whether that selection worked. Identities
    // 0 and 1 give no letter in any case.
    if (identity < 2 || da_get_value(DA_ERROR) != DA_OK)
        return 0;
    const da_value letter = da_get_value(DA_LETTER);
    return letter >= 'A' && letter <= 'Z' ? static_cast<char16_t>(letter) : 0;
}

bool DescribeObject(Processor::String& out, std::uint32_t identity) {
    out.remove();
    if (const char16_t letter = DriveLetter(identity)) {
        out.append(letter).append(u':');
        return true;
    }
    // These zeros remain when the identity is below 2, the selection fails or the holder is no
    // partition; the text is then "0-0".
    da_value disk = 0;
    da_value number = 0;
    {
        SettingsFrame frame;
        da_command(DA_HOLDER, identity);
        if (identity >= 2 && da_get_value(DA_ERROR) == DA_OK && da_get_value(DA_PARTITION) != 0) {
            disk = da_get_value(DA_DISK);
            number = da_get_value(DA_NUMBER);
        }
    }
    Processor::String text;
    decimal_format().Format(text, Processor::FormatValue::UInt64(disk));
    out.append(text).append(u'-');
    decimal_format().Format(text, Processor::FormatValue::UInt64(number));
    out.append(text);
    return true;
}

Processor::String FileSystemName(std::int32_t index, std::int32_t variant) {
    int number = 0;
    switch (index) {
    case 0: number = Processor::message_number(587); break;
    case 1: number = Processor::message_number(589); break;
    case 2: number = Processor::message_number(578); break;
    case 3: number = Processor::message_number(577); break;
    case 4: number = Processor::message_number(588); break;
    case 5: number = Processor::message_number(582); break;
    // The variant matters for this index alone: 12 picks message 579, any other value 580, as with
    // the 16 that FileSystemText passes.
    case 6: number = variant == 12 ? Processor::message_number(579) : Processor::message_number(580); break;
    case 7: number = Processor::message_number(581); break;
    case 8: number = Processor::message_number(585); break;
    default: number = Processor::message_number(1685); break;
    }
    return Processor::String(Processor::message_text(number));
}

std::int32_t GetPartitionTypeName(char16_t* buffer, std::int32_t capacity, std::uint8_t type) {
    icu::UnicodeString text;
    if (const char* name = da_partition_type_name(type)) {
        // Going through unsigned char keeps bytes from 0x80 up from being sign-extended: 0xE9
        // becomes U+00E9, not U+FFE9.
        for (const char* c = name; *c; ++c)
            text.append(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    } else {
        text.append(Processor::message_text(1685)).append(u'(').append(hex_text(type)).append(u')');
    }
    return copy_out(buffer, capacity, text);
}

std::int32_t PartitionTypeName(Processor::String& out, std::uint8_t type) {
    std::unique_ptr<char16_t[]> buffer(new char16_t[1024]);
    const std::int32_t length = std::min<std::int32_t>(GetPartitionTypeName(buffer.get(), 1024, type), 1024);
    out.setTo(buffer.get(), length);
    return length;
}

void TypeText(Processor::String& out, std::uint8_t type) {
    out.setTo(u"0x");
    out.append(hex_text(type));
    // The name is looked up here first because PartitionTypeName also returns a text for a
    // nameless type, and that would repeat the hex number in the parentheses.
    const char* name = da_partition_type_name(type);
    if (name && *name) {
        Processor::String text;
        PartitionTypeName(text, type);
        out.append(u" (").append(text).append(u')');
    }
}

// A type that suits the file system yields the name alone, marked when it is an LBA type. If
// neither side points to a file system, the type text stands alone; otherwise message 523 joins
// both.
void FileSystemText(Processor::String& out, std::uint8_t type, std::int32_t fs_index) {
    if (da_type_matches_fs(fs_index, type)) {
        out = FileSystemName(fs_index, 16);
        if (is_lba_partition_type(type))
            out.append(u" (LBA)");
        return;
    }
    Processor::String type_text;
    TypeText(type_text, type);
    if (fs_index == 0 && da_fs_index_for_type(type) == 0) {
        out = type_text;
        return;
    }
    out = Processor::format_message_text(523, FileSystemName(fs_index, 16), type_text);
}

}  // namespace DaProcessor
