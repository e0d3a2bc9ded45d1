/*
 * Turns the kernel's screen information into the numbers the screen draws with, or says which kind
 * of fault prevents it. Callers run GrSettleMode first, pass its result to GrShownOffset and that
 * offset to GrShownAreaFits; nothing here touches the device.
 */
#include "screen_mode.h"

namespace {

// Channel fields of a true-colour mode must be real, inside the pixel and
// apart from each other; anything else would draw outside the pixel.
bool UsableLayout(const fb_var_screeninfo& var, GrChannelLayout* layout) {
    const fb_bitfield* fields[] = {&var.red, &var.green, &var.blue};
    uint32_t used = 0;
    for (const fb_bitfield* f : fields) {
        if (f->length < 1 || f->length > 8 || f->offset + f->length > var.bits_per_pixel) return false;
        // For 5/6/5 the masks are 0xF800, 0x07E0 and 0x001F; a bit already in used means that two
        // channels overlap.
        uint32_t bits = ((1u << f->length) - 1) << f->offset;
        if (used & bits) return false;
        used |= bits;
    }
    *layout = GrChannelLayout{static_cast<uint8_t>(var.red.offset), static_cast<uint8_t>(var.red.length),
                              static_cast<uint8_t>(var.green.offset), static_cast<uint8_t>(var.green.length),
                              static_cast<uint8_t>(var.blue.offset), static_cast<uint8_t>(var.blue.length)};
    return true;
}

}  // namespace

GrModeFault GrSettleMode(const fb_fix_screeninfo& fix, const fb_var_screeninfo& var, GrSettledMode* mode) {
    // Built apart, so that *mode is left alone on a fault.
    GrSettledMode settled;
    settled.bpp = static_cast<int32_t>(var.bits_per_pixel);
    // Tells 5/5/5 (15) from 5/6/5 (16), which can both come with 16 bits a pixel.
    const int32_t depth = static_cast<int32_t>(var.red.length + var.green.length + var.blue.length);
    if (!GrFactoriesFor(settled.bpp, depth, &settled.factories)) return GrModeFault::kFormat;
    if (settled.bpp >= 15 && !UsableLayout(var, &settled.layout)) return GrModeFault::kFormat;
    settled.width = static_cast<int32_t>(var.xres);
    settled.height = static_cast<int32_t>(var.yres);
    // At 4 bits the pixels lie in planes, eight to a byte in each, so 640 pixels take 80 bytes.
    settled.line_length = settled.bpp == 4 ? settled.width / 8 : static_cast<int32_t>(fix.line_length);
    if (settled.width < 1 || settled.height < 1 ||
        (settled.bpp >= 8 && settled.line_length < settled.width * settled.factories.bytes_per_pixel))
        return GrModeFault::kSize;
    *mode = settled;
    return GrModeFault::kNone;
}

size_t GrShownOffset(const GrSettledMode& mode, uint32_t xoffset, uint32_t yoffset) {
    // With 80-byte lines at 4 bits, panning to (16, 480) gives 480 * 80 + 2 = 38402.
    return static_cast<size_t>(yoffset) * mode.line_length +
           (mode.bpp == 4 ? xoffset / 8 : static_cast<size_t>(xoffset) * mode.factories.bytes_per_pixel);
}

bool GrShownAreaFits(const GrSettledMode& mode, size_t offset, const fb_fix_screeninfo& fix) {
    // An area that ends exactly at smem_len still fits.
    return offset + static_cast<size_t>(mode.line_length) * mode.height <= fix.smem_len;
}
