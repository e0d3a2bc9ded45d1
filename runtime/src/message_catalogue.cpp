#include "runtime/message_catalogue.h"

#include <unicode/locid.h>
#include <unicode/msgfmt.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/file.h"
#include "runtime/le_bytes.h"
#include "runtime/resources.h"

namespace {

using namespace Processor;

constexpr std::size_t header_bytes = 8;
constexpr std::size_t chunk_bytes = 64 * 1024;

// One loaded catalogue: its text block and the table of pointers into it.
struct Catalogue {
    std::vector<char16_t> texts;
    std::array<const char16_t*, message_count> table{};
};

// The catalogue in use, and those it replaced whose texts were handed out
// as pointers: such texts stay valid for the rest of the run. A replaced
// catalogue nobody took a pointer from (one only formatted from) is freed,
// so loading one catalogue after another keeps one.
struct Published {
    std::mutex lock;
    std::unique_ptr<Catalogue> owned;          // the one in use
    bool pointer_taken = false;                // a text of it left as a pointer
    std::vector<std::unique_ptr<Catalogue>> kept;
    std::atomic<const Catalogue*> current{nullptr};
};

Published& published()
{
    static Published p;
    return p;
}

std::once_flag catalogue_opened;

// Reads exactly count bytes; a short read marks the stream "end of data".
bool read_exact(i_file* stream, void* buffer, std::size_t count)
{
    std::size_t got = 0;
    while (got < count) {
        std::size_t n = 0;
        stream->read(static_cast<std::uint8_t*>(buffer) + got, count - got, n);
        if (stream->failed())
            return false;
        if (n == 0) {
            stream->keep_error(fe_end);
            return false;
        }
        got += n;
    }
    return true;
}

// Opens the catalogue on first use; true when one is in use.
bool catalogue_ready()
{
    if (published().current.load(std::memory_order_acquire))
        return true;
    std::call_once(catalogue_opened, open_message_catalogue);
    return published().current.load(std::memory_order_acquire) != nullptr;
}

}  // namespace

bool load_message_catalogue(i_file* stream)
{
    if (!stream)
        return false;
    std::uint8_t header[header_bytes];
    if (!read_exact(stream, header, sizeof header))
        return false;
    if (Get32(header) != static_cast<std::uint32_t>(message_count))
        return false;
    std::uint32_t text_size = Get32(header + 4);

    std::vector<std::uint8_t> offsets(message_count * 4);
    if (!read_exact(stream, offsets.data(), offsets.size()))
        return false;

    // Texts are UTF-16 and the last one must end inside the block, so that
    // no text is read past the block's end.
    if (text_size < 2 || text_size % 2 != 0)
        return false;
    auto catalogue = std::make_unique<Catalogue>();
    try {
        // In steps, so that a size field that lies costs no more memory
        // than the file really holds.
        std::vector<std::uint8_t> bytes;
        while (bytes.size() < text_size) {
            std::size_t step = std::min<std::size_t>(chunk_bytes, text_size - bytes.size());
            std::size_t at = bytes.size();
            bytes.resize(at + step);
            if (!read_exact(stream, bytes.data() + at, step))
                return false;
        }
        catalogue->texts.resize(text_size / 2);
        for (std::size_t i = 0; i < catalogue->texts.size(); ++i)
            catalogue->texts[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (catalogue->texts.back() != 0)
        return false;
    for (int n = 0; n < message_count; ++n) {
        std::uint32_t offset = Get32(offsets.data() + 4 * n);
        if (offset % 2 != 0 || offset >= text_size)
            return false;
        catalogue->table[n] = catalogue->texts.data() + offset / 2;
    }

    Published& p = published();
    std::lock_guard<std::mutex> hold(p.lock);
    if (p.owned && p.pointer_taken)
        p.kept.push_back(std::move(p.owned));
    p.owned = std::move(catalogue);
    p.pointer_taken = false;
    p.current.store(p.owned.get(), std::memory_order_release);
    return true;
}

void open_message_catalogue()
{
    std::unique_ptr<i_file> stream(resource_open_hook("vorlex.msg"));
    if (stream && load_message_catalogue(stream.get()))
        return;
    std::fputs("The message catalogue vorlex.msg is missing or damaged.\n", stderr);
    std::abort();
}

namespace Processor {

const char16_t* message_text(int number)
{
    if (!catalogue_ready() || number < 0 || number >= message_count)
        return u"";
    Published& p = published();
    std::lock_guard<std::mutex> hold(p.lock);
    p.pointer_taken = true;
    return p.owned->table[static_cast<std::size_t>(number)];
}

icu::UnicodeString format_catalogue_message(int number, const icu::Formattable* args, std::int32_t count)
{
    // The pattern is copied, so the catalogue can go with the next load.
    icu::UnicodeString pattern;
    if (catalogue_ready() && number >= 0 && number < message_count) {
        Published& p = published();
        std::lock_guard<std::mutex> hold(p.lock);
        pattern = icu::UnicodeString(p.owned->table[static_cast<std::size_t>(number)]);
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::MessageFormat format(pattern, icu::Locale::getDefault(), status);
    icu::UnicodeString result;
    if (U_FAILURE(status))
        return pattern;
    icu::FieldPosition ignore(icu::FieldPosition::DONT_CARE);
    format.format(args, count, result, ignore, status);
    return U_FAILURE(status) ? pattern : result;
}

std::size_t catalogues_in_memory()
{
    Published& p = published();
    std::lock_guard<std::mutex> hold(p.lock);
    return p.kept.size() + (p.owned ? 1 : 0);
}

}  // namespace Processor
