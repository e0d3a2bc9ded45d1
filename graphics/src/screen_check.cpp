/*
 * Tells in a sentence why the screen cannot be opened, or returns an empty string when no obstacle
 * is found. GrScreenFailure tries the steps of GrOpenScreen without drawing: settling the mode,
 * fitting the shown area, asking for ports and mapping. It changes neither the mode nor the
 * panning, but leaves the framebuffer device open, which GrOpenScreen allows for.
 */
#include "graphics/screen_check.h"

#include <cerrno>
#include <cstring>

#include "graphics/platform.h"
#include "graphics/screen.h"
#include "screen_mode.h"

namespace {

std::string ErrorText(int error) { return std::strerror(error); }

std::string Decimal(uint32_t value) { return std::to_string(value); }

// Expects a real fault: kNone would be reported as a size problem. A format fault names the pixel
// bits and channel lengths, a size fault the resolution and line length.
std::string ModeFailure(const std::string& name, const fb_fix_screeninfo& fix, const fb_var_screeninfo& var,
                        GrModeFault fault) {
    if (fault == GrModeFault::kFormat)
        return name + " is in a mode this program cannot draw (" + Decimal(var.bits_per_pixel) +
               " bits a pixel, red/green/blue " + Decimal(var.red.length) + "/" + Decimal(var.green.length) + "/" +
               Decimal(var.blue.length) +
               "): it needs 4 or 8 bits a pixel, 16 as 5/5/5 or 5/6/5, or 24 or 32 as 8/8/8";
    return name + " describes no usable screen (" + Decimal(var.xres) + "x" + Decimal(var.yres) + ", " +
           Decimal(var.bits_per_pixel) + " bits a pixel, lines of " + Decimal(fix.line_length) + " bytes)";
}

}  // namespace

std::string GrScreenFailure() {
    if (GrScreen.open) return {};
    // Started away from the console, the machine's framebuffer is not
    // even opened.
    GrConsoleDevice& console = GrPlatformConsole();
    if (std::string away = console.TerminalFailure(); !away.empty()) return away;
    GrFramebufferDevice& device = GrPlatformFramebuffer();
    if (!device.IsOpen() && !device.Open()) return device.OpenFailure();
    const std::string name = device.Name();
    fb_fix_screeninfo fix{};
    if (!device.GetFixedInfo(&fix)) {
        // Taken before the message is built, as building it may change errno.
        const std::string why = ErrorText(errno);
        return name + " is not a framebuffer device (" + why +
               "): the screen needs one, such as /dev/fb0 on a Linux text console";
    }
    fb_var_screeninfo var{};
    if (!device.GetVariableInfo(&var)) {
        const std::string why = ErrorText(errno);
        return "cannot read the mode of " + name + " (" + why + ")";
    }
    // Filled in only when the fault is kNone, so the checks after that test may rely on it.
    GrSettledMode mode;
    if (const GrModeFault fault = GrSettleMode(fix, var, &mode); fault != GrModeFault::kNone)
        return ModeFailure(name, fix, var, fault);
    // Unless the open can pan the display home, the shown area lies where
    // it is now.
    if (!GrShownAreaFits(mode, GrShownOffset(mode, var.xoffset, var.yoffset), fix))
        return name + " shows more than its video memory holds (" + Decimal(fix.smem_len) + " bytes)";
    if (mode.bpp == 4 && !console.RequestPorts(0x3CE, 2)) {
        const std::string why = ErrorText(errno);
        return name + " is in the 16-colour VGA mode, whose ports this program may not use (" + why +
               "): run as root";
    }
    // A trial mapping of the same length GrOpenScreen asks for, given back at once.
    void* mapping = device.Map(fix.smem_len);
    if (!mapping) {
        const std::string why = ErrorText(errno);
        return "cannot map " + name + " (" + why + ")";
    }
    device.Unmap(mapping, fix.smem_len);
    return {};
}
