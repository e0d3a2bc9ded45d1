// libpng unwinds its errors with longjmp. The frames it may leave (the
// decode and encode steps below) hold only plain values: everything with
// a destructor lives in the caller, and the buffers are plain blocks freed
// after the library is done.
#include "toolkit/png_io.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "toolkit/diagnostics.h"
#include "toolkit/memory.h"
#include "toolkit/stream.h"

namespace {

constexpr size_t kRgbaBytes = 4;
// Largest chunk libpng may hold in memory (the rows are streamed). Its
// length field is outside input: a file of a hundred bytes may claim two
// gigabytes, which libpng would allocate and clear for a text chunk.
constexpr png_alloc_size_t kPngMaxChunkBytes = 4u << 20;
constexpr int kTraceLevel = 100;

void quiet_warning(png_structp, png_const_charp message) {
    fxtracemsg(kTraceLevel, "fxpng: %s\n", message);
}

[[noreturn]] void quiet_error(png_structp png, png_const_charp message) {
    fxtracemsg(kTraceLevel, "fxpng: %s\n", message);
    png_longjmp(png, 1);
}

void read_bytes(png_structp png, png_bytep data, png_size_t length) {
    FXStream* store = static_cast<FXStream*>(png_get_io_ptr(png));
    store->load8(data, length);
    // A short read must stop the decoder, never hand it stale bytes.
    if (store->status() != STREAM_OK) png_error(png, "read past the end of the data");
}

void write_bytes(png_structp png, png_bytep data, png_size_t length) {
    FXStream* store = static_cast<FXStream*>(png_get_io_ptr(png));
    store->save8(data, length);
    if (store->status() != STREAM_OK) png_error(png, "write failed");
}

void flush_nothing(png_structp) {}

// width x height x 4 when it fits in size_t, else 0.
size_t rgba_size(png_uint_32 width, png_uint_32 height) {
    size_t row = 0;
    size_t total = 0;
    if (__builtin_mul_overflow(static_cast<size_t>(width), kRgbaBytes, &row)) return 0;
    if (__builtin_mul_overflow(row, static_cast<size_t>(height), &total)) return 0;
    return total;
}

// What decode fills in; owned by fxreadpng's frame, which frees it.
struct ReadState {
    png_structp png;
    png_infop info;
    uint8_t* pixels;
    png_bytep* rows;
    png_uint_32 width;
    png_uint_32 height;
};

bool decode(ReadState* state) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_structp png = state->png;
    png_infop info = state->info;
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const size_t size = rgba_size(width, height);
    if (size == 0 || png_get_rowbytes(png, info) != width * kRgbaBytes) return false;
    if (!fxmalloc(&state->pixels, size)) return false;
    if (!fxmalloc(&state->rows, sizeof(png_bytep) * height)) return false;
    for (png_uint_32 y = 0; y < height; ++y) state->rows[y] = state->pixels + static_cast<size_t>(y) * width * kRgbaBytes;
    png_read_image(png, state->rows);
    png_read_end(png, nullptr);
    state->width = width;
    state->height = height;
    return true;
}

struct WriteState {
    png_structp png;
    png_infop info;
    const uint8_t* pixels;
    png_bytep* rows;
    png_uint_32 width;
    png_uint_32 height;
};

bool encode(WriteState* state) {
    if (setjmp(png_jmpbuf(state->png))) return false;
    png_structp png = state->png;
    png_set_IHDR(png, state->info, state->width, state->height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, state->info);
    png_write_image(png, state->rows);
    png_write_end(png, state->info);
    return true;
}

}  // namespace

bool fxreadpng(FXStream& store, uint8_t** pixels, FXColor&, int32_t& width, int32_t& height) {
    ReadState state{};
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    if (!state.png) return false;
    state.info = png_create_info_struct(state.png);
    if (!state.info) {
        png_destroy_read_struct(&state.png, nullptr, nullptr);
        return false;
    }
    png_set_user_limits(state.png, kPngMaxSide, kPngMaxSide);
    png_set_chunk_malloc_max(state.png, kPngMaxChunkBytes);
    // Only the image and its transparency are used: the other ancillary
    // chunks (text, gamma, background, profiles) are skipped unread.
    png_set_keep_unknown_chunks(state.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_read_fn(state.png, &store, read_bytes);
    const bool ok = decode(&state);
    png_destroy_read_struct(&state.png, &state.info, nullptr);
    fxfree(&state.rows);
    if (!ok) {
        fxfree(&state.pixels);
        return false;
    }
    *pixels = state.pixels;
    width = static_cast<int32_t>(state.width);
    height = static_cast<int32_t>(state.height);
    return true;
}

bool fxwritepng(FXStream& store, const uint8_t* pixels, FXColor, int32_t width, int32_t height) {
    if (!pixels || width < 1 || height < 1 || width > kPngMaxSide || height > kPngMaxSide) return false;
    WriteState state{};
    state.pixels = pixels;
    state.width = static_cast<png_uint_32>(width);
    state.height = static_cast<png_uint_32>(height);
    if (!fxmalloc(&state.rows, sizeof(png_bytep) * state.height)) return false;
    for (png_uint_32 y = 0; y < state.height; ++y)
        state.rows[y] = const_cast<png_bytep>(pixels + static_cast<size_t>(y) * state.width * kRgbaBytes);
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    if (state.png) state.info = png_create_info_struct(state.png);
    bool ok = false;
    if (state.info) {
        png_set_write_fn(state.png, &store, write_bytes, flush_nothing);
        ok = encode(&state);
    }
    png_destroy_write_struct(&state.png, state.info ? &state.info : nullptr);
    fxfree(&state.rows);
    return ok;
}

bool fxreadpngdata(const void* data, size_t size, uint8_t** pixels, int32_t& width, int32_t& height) {
    if (!data || size == 0) return false;
    FXMemoryStream store;
    store.open(STREAM_LOAD, static_cast<uint8_t*>(const_cast<void*>(data)), size);
    FXColor transparent = 0;
    const bool ok = fxreadpng(store, pixels, transparent, width, height);
    store.close();
    return ok;
}
