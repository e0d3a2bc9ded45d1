/*
 * Converts between UTF-16 text and 8-bit bytes through interchangeable converters: ICU code pages,
 * hand-written UTF-8, plain low bytes, and a keyed scrambling into a 64-character alphabet. A
 * caller gets one from a factory, sizes its buffer with BytesForUnits and then converts; the
 * result counts units or bytes, and 0 can also stand for failure. Kinds 2 and 3 borrow ICU
 * converters shared by the whole program, opened on first use and locked for each conversion.
 */
#include "runtime/converter.h"

#include <unicode/ucnv_err.h>

#include <algorithm>
#include <cstring>

#include "runtime/message_catalogue.h"
#include "runtime/mutex.h"

namespace Processor {

namespace {

constexpr std::size_t code_page_name_size = 64;

// One shared converter: its handle, the 8-bit name it opens, and a lock
// held around every use, since an ICU converter keeps state.
struct SharedConverter {
    SharedConverter() { init_mutex(&lock); }
    ~SharedConverter() { destroy_mutex(&lock); }
    UConverter* handle = nullptr;
    char name[code_page_name_size] = {};
    Mutex lock;
};

// Index 0 the default code page, 1 kind 2, 2 kind 3.
SharedConverter* shared_slot(int kind)
{
    // A local static is built once, on the first call, even when several threads arrive together,
    // so the locks exist before anyone takes them.
    static SharedConverter slots[3];
    switch (kind) {
    case 0: return &slots[0];
    case 2: return &slots[1];
    case 3: return &slots[2];
    default: return nullptr;
    }
}

// ICU reads a length of -1 as "up to the final zero"; clamping makes a negative count mean no text
// instead.
std::int32_t clamp_count(std::int32_t n) { return n < 0 ? 0 : n; }

}  // namespace

std::int32_t Converter::BytesForString(const icu::UnicodeString& text)
{
    return BytesForUnits(text.length());
}

// ---- shared code-page converters

bool narrow_code_page_name(const char16_t* name, char* out, std::size_t capacity)
{
    if (!out || capacity == 0)
        return false;
    // From here on a failure leaves an empty name, never part of one.
    out[0] = 0;
    if (!name)
        return false;
    std::size_t n = 0;
    for (; name[n]; ++n) {
        // Only printable ASCII passes, and one place is kept for the final zero: a capacity of 64
        // takes at most 63 characters. An empty name succeeds.
        if (name[n] < 0x20 || name[n] > 0x7E || n + 1 >= capacity) {
            out[0] = 0;
            return false;
        }
        out[n] = static_cast<char>(name[n]);
    }
    out[n] = 0;
    return true;
}

bool set_shared_code_page_name(int kind, const char* name)
{
    SharedConverter* slot = kind == 2 || kind == 3 ? shared_slot(kind) : nullptr;
    if (!slot || !name)
        return false;
    MutexLock hold(&slot->lock);
    // The first name stays, since a converter may already be open under it. A later call changes
    // nothing and still returns true, even for a different name.
    if (slot->name[0])
        return true;
    std::size_t n = std::strlen(name);
    if (n >= sizeof slot->name)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(name[i]) < 0x20 || static_cast<unsigned char>(name[i]) > 0x7E)
            return false;
    // The whole name was checked before this copy, so a rejected one leaves the slot as it was; n
    // + 1 brings the final zero along.
    std::memcpy(slot->name, name, n + 1);
    return true;
}

const char* shared_code_page_name(int kind)
{
    SharedConverter* slot = kind == 2 || kind == 3 ? shared_slot(kind) : nullptr;
    // The pointer leads into the slot itself, not to a copy. The text is empty until a name has
    // been set or the first open has looked one up.
    return slot ? slot->name : "";
}

// The caller must hold slot->lock. Returns the handle already open or opens it now; a failure
// leaves the handle null, so the next call tries again.
static UConverter* open_shared_locked(int kind, SharedConverter* slot)
{
    if (slot->handle)
        return slot->handle;
    UErrorCode status = U_ZERO_ERROR;
    if (kind == 0) {
        slot->handle = ucnv_open(nullptr, &status);
    } else {
        if (!slot->name[0]) {
            // No name was set beforehand, so the message catalogue supplies it. A text that
            // narrow_code_page_name refuses leaves the name empty, and the catalogue is asked
            // again next time.
            const char16_t* text = kind == 2 ? message_text(326) : message_text(328);
            narrow_code_page_name(text, slot->name, sizeof slot->name);
        }
        // An empty name would open the default code page: not what was asked.
        if (slot->name[0])
            slot->handle = ucnv_open(slot->name, &status);
    }
    if (U_FAILURE(status) && slot->handle) {
        ucnv_close(slot->handle);
        slot->handle = nullptr;
    }
    return slot->handle;
}

UConverter* shared_converter(int kind)
{
    SharedConverter* slot = shared_slot(kind);
    if (!slot)
        return nullptr;
    // The lock covers only the opening. Whoever converts with the returned handle has to take the
    // slot's lock again, as with_handle does.
    MutexLock hold(&slot->lock);
    return open_shared_locked(kind, slot);
}

void close_shared_converters()
{
    for (int kind : {0, 2, 3}) {
        SharedConverter* slot = shared_slot(kind);
        // Waits for a conversion in progress to finish. The name is kept, so a later
        // shared_converter reopens the same code page, but a ConverterStd made earlier still holds
        // the closed handle and must not convert again.
        MutexLock hold(&slot->lock);
        if (slot->handle)
            ucnv_close(slot->handle);
        slot->handle = nullptr;
    }
}

// ---- ConverterICU and ConverterStd

ConverterICU::ConverterICU(const char* code_page)
{
    UErrorCode status = U_ZERO_ERROR;
    handle_ = ucnv_open(code_page, &status);
    // A null handle records the failure: ToUnicode and FromUnicode then give 0, while ToString and
    // FromString fall back to the default code page.
    if (U_FAILURE(status)) {
        if (handle_)
            ucnv_close(handle_);
        handle_ = nullptr;
    }
}

ConverterICU::ConverterICU(UConverter* handle, bool owned, int shared_kind)
    : handle_(handle), owned_(owned), shared_kind_(shared_kind)
{
}

ConverterICU::~ConverterICU()
{
    // A borrowed handle belongs to its slot and stays open for the other users.
    if (owned_ && handle_)
        ucnv_close(handle_);
}

// Runs f on the handle, under the slot's lock when the handle is shared. A negative shared_kind_
// means there is no slot, and f runs without a lock. Since f runs with the lock held, it should do
// no more than the one conversion.
template <class F>
auto ConverterICU::with_handle(F f)
{
    SharedConverter* slot = shared_kind_ >= 0 ? shared_slot(shared_kind_) : nullptr;
    if (!slot)
        return f(handle_);
    MutexLock hold(&slot->lock);
    return f(handle_);
}

std::int32_t ConverterICU::BytesForUnits(std::int32_t units)
{
    // Two bytes a unit, more where the code page needs it (UTF-8).
    std::int32_t per_unit = 2;
    // ICU's maximum counts bytes per UTF-16 unit. For UTF-8 it is 3, so 5 units ask for 15 bytes;
    // a single-byte code page still gets 2 a unit, thus 10.
    if (handle_)
        per_unit = std::max<std::int32_t>(2, ucnv_getMaxCharSize(handle_));
    return clamp_count(units) * per_unit;
}

std::int32_t ConverterICU::ToUnicode(char16_t* out, std::int32_t capacity, const char* bytes,
                                     std::int32_t count)
{
    if (!handle_ || !out || capacity <= 0)
        return 0;
    return with_handle([&](UConverter* cnv) -> std::int32_t {
        UErrorCode status = U_ZERO_ERROR;
        std::int32_t n = ucnv_toUChars(cnv, out, capacity, bytes, clamp_count(count), &status);
        // Output that does not fit is an error to ICU, so the result is 0 and not a shortened
        // text. An exact fit with no room for the final zero is only a warning and keeps its
        // count.
        return U_FAILURE(status) ? 0 : n;
    });
}

std::int32_t ConverterICU::ToString(icu::UnicodeString& text, const char* bytes, std::int32_t count)
{
    if (!handle_) {
        // A null code page name selects ICU's default one.
        text = icu::UnicodeString(bytes, clamp_count(count), static_cast<const char*>(nullptr));
        return text.length();
    }
    return with_handle([&](UConverter* cnv) -> std::int32_t {
        UErrorCode status = U_ZERO_ERROR;
        text = icu::UnicodeString(bytes, clamp_count(count), cnv, status);
        return text.length();
    });
}

std::int32_t ConverterICU::FromUnicode(char* out, std::int32_t capacity, const char16_t* units,
                                       std::int32_t count)
{
    if (!handle_ || !out || capacity <= 0)
        return 0;
    return with_handle([&](UConverter* cnv) -> std::int32_t {
        UErrorCode status = U_ZERO_ERROR;
        std::int32_t n = ucnv_fromUChars(cnv, out, capacity, units, clamp_count(count), &status);
        return U_FAILURE(status) ? 0 : n;
    });
}

std::int32_t ConverterICU::FromString(char* out, std::int32_t capacity, const icu::UnicodeString& text)
{
    if (!handle_)
        return text.extract(0, text.length(), out, static_cast<uint32_t>(clamp_count(capacity)));
    return with_handle([&](UConverter* cnv) -> std::int32_t {
        UErrorCode status = U_ZERO_ERROR;
        return text.extract(out, clamp_count(capacity), cnv, status);
    });
}

static UConverter* shared_handle_of(int kind)
{
    return kind == 2 || kind == 3 ? shared_converter(kind) : nullptr;
}

// Borrows the shared handle without owning it. Any kind but 2 or 3 gets a null handle and -1, so
// it behaves like a converter that failed to open.
ConverterStd::ConverterStd(int kind)
    : ConverterICU(shared_handle_of(kind), false, kind == 2 || kind == 3 ? kind : -1)
{
}

// ---- ConverterUTF8

std::int32_t ConverterUTF8::BytesForUnits(std::int32_t units) { return clamp_count(units) * 4; }

// Decodes one unit at bytes[i], advancing i; never reads past count.
static char16_t decode_utf8(const unsigned char* bytes, std::int32_t count, std::int32_t& i)
{
    unsigned char lead = bytes[i];
    // The number of bytes that follow the lead: none for ASCII, for a stray continuation byte
    // (0x80 to 0xBF) and for a lead above 0xF4.
    int more = lead < 0xC0 || lead > 0xF4 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // A sequence cut off by the end of the input is not decoded: its lead comes out as a unit of
    // its own and i moves on by one, so the loops of the callers always advance.
    if (more == 0 || i + more >= count) {
        ++i;
        return lead;
    }
    // Keeps the payload bits of the lead, then adds six from each following byte. E2 82 AC gives
    // 0x2, then 0x82, then 0x20AC.
    std::uint32_t value = lead & (more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07);
    for (int k = 1; k <= more; ++k)
        value = (value << 6) | (bytes[i + k] & 0x3F);
    i += more + 1;
    return static_cast<char16_t>(value & 0xFFFF);
}

std::int32_t ConverterUTF8::ToUnicode(char16_t* out, std::int32_t capacity, const char* bytes,
                                      std::int32_t count)
{
    if (!out || !bytes)
        return 0;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    std::int32_t i = 0, n = 0;
    // Stops at whichever ends first, input or room; what did not fit is dropped without a sign,
    // and a negative count converts nothing.
    while (i < count && n < capacity)
        out[n++] = decode_utf8(in, count, i);
    return n;
}

std::int32_t ConverterUTF8::ToString(icu::UnicodeString& text, const char* bytes, std::int32_t count)
{
    text.remove();
    if (!bytes)
        return 0;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    for (std::int32_t i = 0; i < count;)
        text.append(decode_utf8(in, count, i));
    return text.length();
}

std::int32_t ConverterUTF8::FromUnicode(char* out, std::int32_t capacity, const char16_t* units,
                                        std::int32_t count)
{
    if (!out || !units)
        return 0;
    std::int32_t n = 0;
    // Each unit is written whole or not at all: with a capacity of 4, two units of three bytes
    // each yield 3 bytes, not 4. At most three bytes are written per unit, so a buffer sized by
    // BytesForUnits always suffices.
    for (std::int32_t i = 0; i < count; ++i) {
        char16_t u = units[i];
        if (u < 0x80) {
            if (n + 1 > capacity)
                break;
            out[n++] = static_cast<char>(u);
        } else if (u < 0x800) {
            if (n + 2 > capacity)
                break;
            out[n++] = static_cast<char>(0xC0 | (u >> 6));
            out[n++] = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            if (n + 3 > capacity)
                break;
            // Splits the 16 bits into 4, 6 and 6: 0x20AC becomes E2 82 AC.
            out[n++] = static_cast<char>(0xE0 | (u >> 12));
            out[n++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out[n++] = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return n;
}

std::int32_t ConverterUTF8::FromString(char* out, std::int32_t capacity, const icu::UnicodeString& text)
{
    return FromUnicode(out, capacity, text.getBuffer(), text.length());
}

// ---- ConverterFast

std::int32_t ConverterFast::BytesForUnits(std::int32_t units) { return clamp_count(units); }

std::int32_t ConverterFast::ToUnicode(char16_t* out, std::int32_t capacity, const char* bytes,
                                      std::int32_t count)
{
    if (!out || !bytes)
        return 0;
    std::int32_t n = std::min(clamp_count(capacity), clamp_count(count));
    for (std::int32_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(bytes[i]);
    return n;
}

std::int32_t ConverterFast::ToString(icu::UnicodeString& text, const char* bytes, std::int32_t count)
{
    text.remove();
    for (std::int32_t i = 0; bytes && i < count; ++i)
        text.append(static_cast<char16_t>(static_cast<unsigned char>(bytes[i])));
    return text.length();
}

std::int32_t ConverterFast::FromUnicode(char* out, std::int32_t capacity, const char16_t* units,
                                        std::int32_t count)
{
    if (!out || !units)
        return 0;
    std::int32_t n = std::min(clamp_count(capacity), clamp_count(count));
    // Only the low byte survives, so units above 0xFF do not come back: 0x20AC is written as 0xAC.
    for (std::int32_t i = 0; i < n; ++i)
        out[i] = static_cast<char>(units[i] & 0xFF);
    return n;
}

std::int32_t ConverterFast::FromString(char* out, std::int32_t capacity, const icu::UnicodeString& text)
{
    return FromUnicode(out, capacity, text.getBuffer(), text.length());
}

// ---- ConverterEncode

namespace {

// A character's position here is the six-bit digit it stands for. Both directions rely on this
// order and on the key below, so changing either makes text encoded earlier unreadable.
constexpr char scramble_alphabet[] = "Yeb0ZaQT5scgO6uUzSJrlp1Cv3q4WxMBXo8i-nfHEVh+jDRA27wymLPktKI9dFGN";
constexpr std::uint16_t scramble_key[] = {0xDD1F, 0xD992, 0x9D6B, 0x4F03, 0xF5DA, 0x13E1, 0x3A0A, 0x417A,
                                          0x2E27, 0xEEBB, 0xBE96, 0x51DB, 0xEE01, 0xDE5F, 0xC4D2, 0x614C};
constexpr std::size_t scramble_key_words = sizeof scramble_key / sizeof scramble_key[0];

}  // namespace

ConverterEncode::ConverterEncode(std::uint16_t header) : header_(header)
{
    // 0xFF marks characters outside the alphabet; it cannot be mistaken for a digit, as those end
    // at 63.
    std::memset(reverse_, 0xFF, sizeof reverse_);
    for (int i = 0; i < 64; ++i)
        reverse_[static_cast<unsigned char>(scramble_alphabet[i])] = static_cast<std::uint8_t>(i);
}

// Three characters for each unit and three more for the header: 5 units need 18 bytes.
std::int32_t ConverterEncode::BytesForUnits(std::int32_t units) { return 3 * clamp_count(units) + 3; }

std::int32_t ConverterEncode::FromUnicode(char* out, std::int32_t capacity, const char16_t* units,
                                          std::int32_t count)
{
    if (!out || capacity < 3)
        return 0;
    std::int32_t n = 0;
    // Runs once more than there are units, because round 0 writes the header. Only whole groups
    // are written: 2 units into a capacity of 8 give the header and the first unit, 6 bytes.
    for (std::int32_t i = 0; i <= clamp_count(count) && n + 3 <= capacity; ++i) {
        std::uint16_t unit = i == 0 ? header_ : units[i - 1];
        // The key repeats after its last word and is counted from the header, so unit 0 of the
        // text is mixed with key word 1. ToUnicode undoes this with the same index, since a second
        // XOR restores the value.
        std::uint32_t word = (unit ^ scramble_key[i % scramble_key_words]) & 0xFFFF;
        // Sixteen bits spread over three digits leave at most 15 for the first one: 0xABCD gives
        // 10, 47 and 13.
        out[n++] = scramble_alphabet[(word >> 12) & 0x3F];
        out[n++] = scramble_alphabet[(word >> 6) & 0x3F];
        out[n++] = scramble_alphabet[word & 0x3F];
    }
    return n;
}

std::int32_t ConverterEncode::FromString(char* out, std::int32_t capacity, const icu::UnicodeString& text)
{
    return FromUnicode(out, capacity, text.getBuffer(), text.length());
}

std::int32_t ConverterEncode::ToUnicode(char16_t* out, std::int32_t capacity, const char* bytes,
                                        std::int32_t count)
{
    if (!out || !bytes || count < 3)
        return 0;
    // One or two bytes left over after the last whole group are ignored.
    std::int32_t groups = count / 3;
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < groups; ++i) {
        std::uint32_t word = 0;
        for (int k = 0; k < 3; ++k) {
            std::uint8_t v = reverse_[static_cast<unsigned char>(bytes[3 * i + k])];
            // A foreign character rejects the whole input. Units decoded before it may already
            // stand in out, so only the returned count tells what is valid.
            if (v == 0xFF)
                return 0;
            word = (word << 6) | v;
        }
        // Three digits can hold 18 bits, but the encoder never writes more than 16; a first digit
        // above 15 is therefore not its output.
        if (word > 0xFFFF)
            return 0;
        auto unit = static_cast<std::uint16_t>(word ^ scramble_key[i % scramble_key_words]);
        if (i == 0) {
            // The first group must decode to this converter's header, which tells text encoded
            // with another header, or not encoded at all, from its own. The header is not passed
            // on to the caller.
            if (unit != header_)
                return 0;
            continue;
        }
        // A full buffer ends the decoding with the units so far; the groups after it are not
        // checked.
        if (n >= capacity)
            break;
        out[n++] = unit;
    }
    return n;
}

std::int32_t ConverterEncode::ToString(icu::UnicodeString& text, const char* bytes, std::int32_t count)
{
    text.remove();
    std::int32_t units = clamp_count(count) / 3;
    if (units == 0)
        return 0;
    // The buffer has one unit to spare, because the header's group is counted too. It must be
    // released before text is used again, and n sets the new length: 0 after a rejected input,
    // which leaves text empty.
    std::int32_t n = ToUnicode(text.getBuffer(units), units, bytes, count);
    text.releaseBuffer(n);
    return text.length();
}

// ---- factories

std::unique_ptr<Converter> CreateConverter(int kind)
{
    // Kind 0 opens a default code page converter for this object alone, while 2 and 3 share
    // theirs. An unknown kind gives null, so callers with a variable kind must check.
    switch (kind) {
    case 0: return std::make_unique<ConverterICU>(nullptr);
    case 1: return std::make_unique<ConverterUTF8>();
    case 2:
    case 3: return std::make_unique<ConverterStd>(kind);
    case 4: return std::make_unique<ConverterEncode>(1);
    default: return nullptr;
    }
}

std::unique_ptr<Converter> CreateConverterICU(const char* code_page)
{
    return std::make_unique<ConverterICU>(code_page);
}

std::unique_ptr<Converter> CreateFastConverter() { return std::make_unique<ConverterFast>(); }

}  // namespace Processor
