/*
 * Formats trace messages into single lines and sends them to the standard streams, a file or
 * registered handlers. The narrow and wide entry points share one threshold, but each keeps its
 * own handler set. A wide message is converted to bytes and then takes the narrow writing path, so
 * both kinds produce the same line layout. The threshold is atomic and the handler sets are
 * locked, so tracing and registration may run on different threads.
 */
#include "runtime/trace.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "runtime/file.h"
#include "runtime/message_code.h"

namespace Processor {

namespace {

std::atomic<int32_t> threshold{2};

// Handlers are meant to be registered at start-up, but a snapshot taken under
// a lock keeps a late registration from racing with tracing threads.
template <class Handler>
class HandlerSet {
public:
    void add(Handler handler) {
        std::lock_guard<std::mutex> hold(mutex_);
        // A handler added twice is stored once, so a single remove is enough to undo it.
        if (std::find(handlers_.begin(), handlers_.end(), handler) == handlers_.end())
            handlers_.push_back(handler);
    }
    void remove(Handler handler) {
        std::lock_guard<std::mutex> hold(mutex_);
        handlers_.erase(std::remove(handlers_.begin(), handlers_.end(), handler), handlers_.end());
    }
    // Returns a copy so that handlers run without the lock held; a handler may therefore trace,
    // add or remove without deadlock. One removed meanwhile can still get a call from an older
    // copy.
    std::vector<Handler> snapshot() {
        std::lock_guard<std::mutex> hold(mutex_);
        return handlers_;
    }

private:
    std::mutex mutex_;
    std::vector<Handler> handlers_;
};

// Built on first use: no static constructor elsewhere may trace too early.
HandlerSet<TraceHandler>& handlers() {
    static HandlerSet<TraceHandler> set;
    return set;
}
HandlerSet<TraceHandlerW>& handlers_w() {
    static HandlerSet<TraceHandlerW> set;
    return set;
}

char level_letter(int32_t level) {
    if (level == 3) return 'W';
    // Levels outside 3 to 5, both lower and higher, fall through to 'I'.
    if (level == 4 || level == 5) return 'E';
    return 'I';
}

// Letter, eight hex digits and the colon: the part before the text.
std::string line_head(int32_t level, uint32_t facility, uint32_t number) {
    char head[16];
    std::snprintf(head, sizeof head, "%c%08X:", level_letter(level), make_message_code(facility, number));
    return head;
}

}  // namespace

// Relaxed order is enough because no other data is published through this number.
void set_trace_level(int32_t level) { threshold.store(level, std::memory_order_relaxed); }
int32_t get_trace_level() { return threshold.load(std::memory_order_relaxed); }

void add_trace_handler(TraceHandler handler) { handlers().add(handler); }
void remove_trace_handler(TraceHandler handler) { handlers().remove(handler); }
void add_trace_handler_w(TraceHandlerW handler) { handlers_w().add(handler); }
void remove_trace_handler_w(TraceHandlerW handler) { handlers_w().remove(handler); }

std::string trace_line(int32_t level, uint32_t facility, uint32_t number, const char* text) {
    std::string line = line_head(level, facility, number);
    // A null text still gives a complete line: the head and the newline.
    if (text) line += text;
    line += '\n';
    return line;
}

std::u16string trace_line_w(int32_t level, uint32_t facility, uint32_t number, const char16_t* text) {
    std::string head = line_head(level, facility, number);
    // The head is plain ASCII, so widening it char by char is a correct conversion.
    std::u16string line(head.begin(), head.end());
    if (text) line += text;
    line += u'\n';
    return line;
}

void trace(int32_t level, uint32_t facility, uint32_t number, const char* text, uint32_t extra1,
           uint32_t extra2) {
    // Below the threshold neither the stream nor the narrow handlers see the message.
    if (level < get_trace_level()) return;
    trace_write(level, facility, number, text, extra1, extra2);
    for (TraceHandler handler : handlers().snapshot()) handler(level, facility, number, text, extra1, extra2);
}

void trace_w(int32_t level, uint32_t facility, uint32_t number, const char16_t* text, uint32_t extra1,
             uint32_t extra2) {
    // The threshold gates only the writing here; wide handlers are called at every level.
    if (level >= get_trace_level()) trace_write_w(level, facility, number, text, extra1, extra2);
    for (TraceHandlerW handler : handlers_w().snapshot()) handler(level, facility, number, text, extra1, extra2);
}

void trace_write(int32_t level, uint32_t facility, uint32_t number, const char* text, uint32_t, uint32_t) {
    std::string line = trace_line(level, facility, number, text);
    // Levels up to 2 go to stdout, warnings and above to stderr.
    FILE* stream = level <= 2 ? stdout : stderr;
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

void trace_write_w(int32_t level, uint32_t facility, uint32_t number, const char16_t* text, uint32_t extra1,
                   uint32_t extra2) {
    if (!text || !*text) return;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(nullptr, &status);
    if (U_FAILURE(status) || !converter) return;
    // Three bytes per unit plus one spare: a text of 5 units gives 6 with the terminator and 19
    // bytes. The converter may fill only 18, so the last byte stays zero and the result is
    // terminated even when the output is cut short.
    const int32_t units = u_strlen(text) + 1;  // with the terminator
    std::vector<char> bytes(static_cast<size_t>(units) * 3 + 1, '\0');
    char* target = bytes.data();
    const UChar* source = text;
    // Conversion errors are ignored: whatever was converted is written.
    ucnv_fromUnicode(converter, &target, bytes.data() + bytes.size() - 1, &source, text + units, nullptr, true,
                     &status);
    ucnv_close(converter);
    trace_write(level, facility, number, bytes.data(), extra1, extra2);
}

void trace_write_file(o_file& file, int32_t level, uint32_t facility, uint32_t number, const char16_t* text) {
    std::u16string line = trace_line_w(level, facility, number, text);
    const size_t want = line.size() * sizeof(char16_t);
    size_t done = 0;
    // The size is in bytes, two per unit. Since done starts at 0, a write that reports nothing
    // counts as short.
    file.write(line.data(), want, done);
    if (done < want) file.keep_error(fe_disk_full);
}

}  // namespace Processor
