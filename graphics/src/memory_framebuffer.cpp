/*
 * Keeps a framebuffer in anonymous memory, so that drawing can run without a device. The
 * constructor places the pixels directly before a page without access, and Preset fills in the two
 * descriptions for common depths. The device methods then answer from those stored descriptions
 * and count calls. Map hands out the same memory each time, so Unmap only counts and the pages
 * live until the destructor.
 */
#include "graphics/memory_framebuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

fb_bitfield Field(uint32_t offset, uint32_t length) {
    fb_bitfield f{};
    f.offset = offset;
    f.length = length;
    return f;
}

}  // namespace

GrMemoryFramebuffer::GrMemoryFramebuffer(const fb_fix_screeninfo& fix, const fb_var_screeninfo& var)
    : fix_(fix), var_(var), size_(fix.smem_len) {
    size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with pages of 4096 bytes, 10000 bytes take 3 data pages, and the
    // extra page makes 16384 bytes mapped.
    size_t data_pages = (size_ + page - 1) / page;
    pages_length_ = (data_pages + 1) * page;
    void* p = ::mmap(nullptr, pages_length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        // With a size of zero, Map refuses every length above zero.
        pages_length_ = size_ = 0;
        return;
    }
    pages_ = static_cast<uint8_t*>(p);
    ::mprotect(pages_ + data_pages * page, page, PROT_NONE);
    // The pixels end where the closed page begins, so a write past the last byte faults at once.
    // In the example above they start at 12288 - 10000 = 2288, hence not on a page boundary.
    memory_ = pages_ + data_pages * page - size_;
}

GrMemoryFramebuffer::~GrMemoryFramebuffer() {
    if (pages_) ::munmap(pages_, pages_length_);
}

std::unique_ptr<GrMemoryFramebuffer> GrMemoryFramebuffer::Preset(int width, int height, int bpp) {
    // The upper limit keeps the size in range: 16384 x 16384 at 4 bytes is 1073741824, which fits
    // 32 bits.
    if (width < 1 || height < 1 || width > 16384 || height > 16384) return nullptr;
    fb_var_screeninfo var{};
    var.xres = var.xres_virtual = width;
    var.yres = var.yres_virtual = height;
    fb_fix_screeninfo fix{};
    std::strncpy(fix.id, "memory", sizeof fix.id - 1);
    fix.type = FB_TYPE_PACKED_PIXELS;
    fix.visual = FB_VISUAL_TRUECOLOR;
    switch (bpp) {
        case 8:
            var.bits_per_pixel = 8;
            var.red = var.green = var.blue = Field(0, 8);
            fix.visual = FB_VISUAL_PSEUDOCOLOR;
            break;
        case 15:
            var.bits_per_pixel = 16;
            var.red = Field(10, 5), var.green = Field(5, 5), var.blue = Field(0, 5);
            break;
        case 16:
            var.bits_per_pixel = 16;
            var.red = Field(11, 5), var.green = Field(5, 6), var.blue = Field(0, 5);
            break;
        case 24:
            var.bits_per_pixel = 24;
            var.red = Field(16, 8), var.green = Field(8, 8), var.blue = Field(0, 8);
            break;
        case 32:
            var.bits_per_pixel = 32;
            var.red = Field(16, 8), var.green = Field(8, 8), var.blue = Field(0, 8);
            var.transp = Field(24, 8);
            break;
        default:
            return nullptr;
    }
    // Rows have no padding: 5 pixels at 24 bits give 15 bytes. Depth 15 is stored in 16 bits and
    // takes 2 bytes a pixel.
    fix.line_length = width * ((var.bits_per_pixel + 7) / 8);
    fix.smem_len = fix.line_length * height;
    return std::make_unique<GrMemoryFramebuffer>(fix, var);
}

bool GrMemoryFramebuffer::Open() {
    ++opens;
    open_ = true;
    return true;
}

void GrMemoryFramebuffer::Close() {
    // Only a close that ends an open state counts, so a repeated one changes nothing.
    if (open_) ++closes;
    open_ = false;
}

bool GrMemoryFramebuffer::GetFixedInfo(fb_fix_screeninfo* info) {
    if (!open_) return errno = EBADF, false;
    *info = fix_;
    return true;
}

bool GrMemoryFramebuffer::GetVariableInfo(fb_var_screeninfo* info) {
    if (!open_) return errno = EBADF, false;
    *info = var_;
    return true;
}

bool GrMemoryFramebuffer::PanDisplay(const fb_var_screeninfo& info) {
    // A refused pan is counted too, but leaves the offsets as they were.
    ++pans;
    if (refuse_pan) return errno = EINVAL, false;
    var_.xoffset = info.xoffset;
    var_.yoffset = info.yoffset;
    return true;
}

bool GrMemoryFramebuffer::PutColormap(const fb_cmap& map) {
    ++colormaps;
    size_t end = map.start + map.len;
    // The arrays grow but do not shrink, so a map that sets part of the entries keeps the others.
    if (red.size() < end) red.resize(end), green.resize(end), blue.resize(end);
    for (size_t i = 0; i < map.len; ++i) {
        red[map.start + i] = map.red[i];
        green[map.start + i] = map.green[i];
        blue[map.start + i] = map.blue[i];
    }
    return true;
}

void* GrMemoryFramebuffer::Map(size_t length) {
    if (!open_ || !memory_ || length > size_) return errno = EINVAL, nullptr;
    ++maps;
    return memory_;
}

void GrMemoryFramebuffer::Unmap(void*, size_t) { ++unmaps; }
