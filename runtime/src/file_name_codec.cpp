/*
 * Converts file names and text between UTF-16 and code pages through ICU, and maps the case of
 * strings. File names and local text each have their own cached converter, opened on first use and
 * used only under its own lock, because an ICU converter keeps state between calls. File names
 * survive a round trip even when their bytes do not decode: such bytes travel as private-use units
 * and are written back unchanged. Local text is strict and fails instead. Conversions from UTF-16
 * fail on characters the code page lacks.
 */
#include "runtime/file_name_codec.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include <atomic>
#include <cstring>
#include <string>

#include "runtime/mutex.h"

// Null selects ICU's default converter. The value is read once, when the file-name converter is
// opened, so it must be set before the first name that needs the converter; later changes have no
// effect.
const char* file_name_code_page = nullptr;

namespace {

// The low byte of each unit in this range equals the byte it carries, so masking with 0xFF
// restores it. Byte 0xE9 becomes 0xF880 + 0x69 = U+F8E9, and U+F8E9 & 0xFF is 0xE9 again.
constexpr char16_t carried_byte_first = 0xF880;
constexpr char16_t carried_byte_last = 0xF8FF;

bool is_carried_byte(char16_t u) { return u >= carried_byte_first && u <= carried_byte_last; }

// A recursive mutex that lives until exit, made on first use.
struct StaticMutex {
    StaticMutex() { Processor::init_mutex(&mutex); }
    ~StaticMutex() { Processor::destroy_mutex(&mutex); }
    Processor::Mutex mutex;
};

struct Codec {
    StaticMutex lock;
    UConverter* converter = nullptr;
    // Lets file_name_converter_open answer without taking the lock; converter itself may be
    // touched only while holding it.
    std::atomic<bool> open{false};
};

Codec& codec()
{
    // Built on the first call, so the mutex is ready even for a caller that runs during static
    // initialisation.
    static Codec instance;
    return instance;
}

// Every byte of a sequence the code page cannot decode becomes one unit:
// ASCII keeps its value, 0x80..0xFF becomes U+F880 + (byte - 0x80).
void carry_undecodable(const void*, UConverterToUnicodeArgs* args, const char* bytes, int32_t length,
                       UConverterCallbackReason reason, UErrorCode* status)
{
    // Larger reasons are reset, close and clone notices, which carry no bytes to translate.
    if (reason > UCNV_IRREGULAR)
        return;
    char16_t units[32];
    if (length > 32)
        return;  // leave the error: the name fails
    for (int32_t i = 0; i < length; ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        units[i] = b < 0x80 ? b : static_cast<char16_t>(carried_byte_first + (b - 0x80));
    }
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, units, length, 0, status);
}

// Opens the file-name converter; the codec's lock is held. A code page that
// cannot be opened leaves the program without any way to name files.
UConverter* name_converter()
{
    Codec& c = codec();
    if (c.converter)
        return c.converter;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(file_name_code_page, &status);
    if (U_FAILURE(status) || !cnv)
        std::abort();
    // A character the code page cannot hold fails the name: no substitutes.
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(cnv, carry_undecodable, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        std::abort();
    c.converter = cnv;
    // Stored last, after the callbacks are set, so a thread that sees true with acquire also sees
    // a finished converter.
    c.open.store(true, std::memory_order_release);
    return cnv;
}

// Appends the bytes of units[0..n) in the code page; false on a failure.
bool append_converted(UConverter* cnv, std::string& out, const char16_t* units, int32_t n)
{
    if (n == 0)
        return true;
    UErrorCode status = U_ZERO_ERROR;
    // A measuring call: with no buffer ICU reports an overflow and returns the length needed, so
    // that status is expected and only other failures count.
    int32_t need = ucnv_fromUChars(cnv, nullptr, 0, units, n, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return false;
    std::size_t at = out.size();
    // The extra byte leaves room for ICU's terminator; the final resize cuts it off again, so the
    // next run follows directly.
    out.resize(at + static_cast<std::size_t>(need) + 1);
    status = U_ZERO_ERROR;
    int32_t got = ucnv_fromUChars(cnv, out.data() + at, need + 1, units, n, &status);
    if (U_FAILURE(status) || got != need)
        return false;
    out.resize(at + static_cast<std::size_t>(got));
    return true;
}

// The result comes from malloc and must be released with free. Null means that memory ran out.
char* copy_out(const std::string& bytes)
{
    auto* result = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (!result)
        return nullptr;
    std::memcpy(result, bytes.data(), bytes.size());
    result[bytes.size()] = 0;
    return result;
}

}  // namespace

bool file_name_converter_open() { return codec().open.load(std::memory_order_acquire); }

char* to_native_name(const char16_t* name)
{
    if (!name)
        return nullptr;
    std::size_t length = std::char_traits<char16_t>::length(name);

    // Until the converter is open, a name made only of ASCII and carried units is converted by
    // keeping each low byte, without opening the converter. Any other name falls through to the
    // locked path, which opens it.
    if (!file_name_converter_open()) {
        bool simple = true;
        for (std::size_t i = 0; i < length && simple; ++i)
            simple = name[i] < 0x80 || is_carried_byte(name[i]);
        if (simple) {
            std::string bytes(length, '\0');
            for (std::size_t i = 0; i < length; ++i)
                bytes[i] = static_cast<char>(name[i] & 0xFF);
            return copy_out(bytes);
        }
    }

    Codec& c = codec();
    Processor::MutexLock hold(&c.lock.mutex);
    UConverter* cnv = name_converter();
    std::string bytes;
    // Carried bytes are written as themselves; the runs between them go
    // through the code page (which might otherwise map U+F8xx itself).
    std::size_t run = 0;
    // The pass with i == length flushes the last run. For "a", U+F8E9, "b", i = 1 converts "a" and
    // writes byte 0xE9, then i = 3 converts "b".
    for (std::size_t i = 0; i <= length; ++i) {
        if (i < length && !is_carried_byte(name[i]))
            continue;
        if (!append_converted(cnv, bytes, name + run, static_cast<int32_t>(i - run)))
            return nullptr;
        if (i < length)
            bytes.push_back(static_cast<char>(name[i] & 0xFF));
        run = i + 1;
    }
    return copy_out(bytes);
}

// Returns a malloc'ed, terminated string that the caller frees, or null on failure. Undecodable
// bytes do not normally fail the name, since carry_undecodable turns them into units.
char16_t* from_native_name(const char* name)
{
    if (!name)
        return nullptr;
    Codec& c = codec();
    Processor::MutexLock hold(&c.lock.mutex);
    UConverter* cnv = name_converter();
    auto length = static_cast<int32_t>(std::strlen(name));
    UErrorCode status = U_ZERO_ERROR;
    int32_t need = ucnv_toUChars(cnv, nullptr, 0, name, length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return nullptr;
    auto* result = static_cast<char16_t*>(std::malloc((static_cast<std::size_t>(need) + 1) * sizeof(char16_t)));
    if (!result)
        return nullptr;
    status = U_ZERO_ERROR;
    int32_t got = ucnv_toUChars(cnv, result, need + 1, name, length, &status);
    if (U_FAILURE(status) || got != need) {
        std::free(result);
        return nullptr;
    }
    result[got] = 0;
    return result;
}

// ---- text in the default code page

namespace {

// Kept apart from Codec because the callbacks differ: this converter stops at bad bytes where the
// other carries them.
struct LocalText {
    StaticMutex lock;
    UConverter* converter = nullptr;
};

LocalText& local_text()
{
    static LocalText instance;
    return instance;
}

// The default code page's converter; the lock is held. Characters without
// a mapping and bytes that do not decode are errors, never substitutes.
UConverter* local_converter()
{
    LocalText& l = local_text();
    if (l.converter)
        return l.converter;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(nullptr, &status);
    // A failure is not remembered, so the next call tries to open the converter again.
    if (U_FAILURE(status) || !cnv)
        return nullptr;
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
        ucnv_close(cnv);
        return nullptr;
    }
    l.converter = cnv;
    return cnv;
}

}  // namespace

bool from_local_text(std::u16string& out, const char* bytes, std::size_t count)
{
    // Null is accepted with a count of 0 and gives an empty string.
    if (!bytes && count)
        return false;
    if (count > INT32_MAX)
        return false;
    LocalText& l = local_text();
    Processor::MutexLock hold(&l.lock.mutex);
    UConverter* cnv = local_converter();
    if (!cnv)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    int32_t need = ucnv_toUChars(cnv, nullptr, 0, bytes, static_cast<int32_t>(count), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return false;
    std::u16string text(static_cast<std::size_t>(need) + 1, u'\0');
    status = U_ZERO_ERROR;
    int32_t got = ucnv_toUChars(cnv, text.data(), need + 1, bytes, static_cast<int32_t>(count), &status);
    if (U_FAILURE(status) || got != need)
        return false;
    text.resize(static_cast<std::size_t>(got));
    // The output is replaced only after complete success; on failure the caller's string keeps its
    // old content.
    out = std::move(text);
    return true;
}

// Returns the number of bytes written, without the terminator. 0 means either a failure, including
// a buffer that is too small, or an empty text. Text that fills the buffer exactly succeeds but is
// not terminated: 5 bytes in a capacity of 5 return 5.
std::size_t to_local_text(char* out, std::size_t capacity, const std::u16string& text)
{
    if (!out || text.size() > INT32_MAX)
        return 0;
    LocalText& l = local_text();
    Processor::MutexLock hold(&l.lock.mutex);
    UConverter* cnv = local_converter();
    if (!cnv)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    int32_t room = capacity > INT32_MAX ? INT32_MAX : static_cast<int32_t>(capacity);
    int32_t got = ucnv_fromUChars(cnv, out, room, text.data(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status) || got < 0 || static_cast<std::size_t>(got) > capacity)
        return 0;
    return static_cast<std::size_t>(got);
}

// ---- case mapping

namespace {

// Replaces text by its mapped form, or leaves it unchanged if it is empty, too long or the mapping
// fails.
template <class Map>
void map_case(std::u16string& text, Map map)
{
    if (text.empty() || text.size() > INT32_MAX / 2)
        return;
    auto length = static_cast<int32_t>(text.size());
    // Mapping can lengthen a text, so 8 spare units usually avoid a second pass. Ten "ß" get 18
    // units but need 20 as "SS" pairs; the first call overflows and the second runs with 21.
    std::u16string result(text.size() + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t need = map(result.data(), static_cast<int32_t>(result.size()), text.data(), length, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.assign(static_cast<std::size_t>(need) + 1, u'\0');
        status = U_ZERO_ERROR;
        need = map(result.data(), static_cast<int32_t>(result.size()), text.data(), length, &status);
    }
    if (U_FAILURE(status))
        return;
    result.resize(static_cast<std::size_t>(need));
    text = std::move(result);
}

}  // namespace

void upper_case_ustring(std::u16string& text)
{
    map_case(text, [](UChar* dest, int32_t cap, const UChar* src, int32_t len, UErrorCode* status) {
        // A null locale means ICU's default locale, so the result can depend on it, as with the
        // Turkish dotted i.
        return u_strToUpper(dest, cap, src, len, nullptr, status);
    });
}

void lower_case_ustring(std::u16string& text)
{
    map_case(text, [](UChar* dest, int32_t cap, const UChar* src, int32_t len, UErrorCode* status) {
        return u_strToLower(dest, cap, src, len, nullptr, status);
    });
}
