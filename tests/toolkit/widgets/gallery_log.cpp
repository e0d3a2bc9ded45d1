/*
 * Turns messages from watched widgets into log lines. Watch files a name and a format function
 * under the widget's address and points the widget at one shared target; when a message comes,
 * that target finds the entry by its sender and writes the line. Nothing is written while no log
 * file is set.
 */
#include "gallery_log.h"

#include <cinttypes>
#include <map>

#include "toolkit/message_types.h"
#include "toolkit/object.h"
#include "toolkit/shapes.h"
#include "toolkit/window.h"

namespace gallery {
namespace {

struct Watched {
    std::string name;
    DataFormat format;
};

std::FILE* g_log = nullptr;
// Entries are keyed by address alone and stay until ClearWatches, even once a widget is deleted.
std::map<const FXObject*, Watched>& WatchedWidgets() {
    static std::map<const FXObject*, Watched> widgets;
    return widgets;
}

class GalleryTarget : public FXObject {
public:
    long onDefault(FXObject* sender, FXSelector selector, void* data) override {
        const uint32_t type = fxseltype(selector);
        if (!g_log || type < SEL_COMMAND || type > SEL_COLLAPSED) return 0;
        // A widget may have this target without being watched; its messages are passed over.
        const auto found = WatchedWidgets().find(sender);
        if (found == WatchedWidgets().end()) return 0;
        const std::string text = found->second.format(type, data);
        std::fprintf(g_log, "%s %u %u %s\n", found->second.name.c_str(), type, fxselid(selector), text.c_str());
        std::fflush(g_log);
        return 0;
    }
};

}  // namespace

std::string IndexData(uint32_t, void* data) {
    // The pointer itself carries the number; the cut to 32 bits restores the sign, so 0xFFFFFFFF
    // reads as -1.
    return std::to_string(static_cast<int32_t>(reinterpret_cast<intptr_t>(data)));
}

std::string ColourData(uint32_t, void* data) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)));
    return text;
}

std::string TextData(uint32_t, void* data) {
    std::string text;
    if (!data) return text;
    // Each UTF-16 unit is judged alone, so a surrogate pair gives two question marks.
    for (const auto* unit = static_cast<const char16_t*>(data); *unit; ++unit)
        text += *unit < 0x80 ? static_cast<char>(*unit) : '?';
    return text;
}

std::string PointData(uint32_t, void* data) {
    if (!data) return "none";
    const auto* point = static_cast<const FXPoint*>(data);
    return std::to_string(point->x) + "," + std::to_string(point->y);
}

FXObject* Target() {
    static GalleryTarget target;
    return &target;
}

void Watch(FXWindow* widget, const char* name, DataFormat format) {
    widget->setTarget(Target());
    WatchedWidgets()[widget] = {name, format};
}

void SetLogFile(std::FILE* file) { g_log = file; }

void LogBeep() {
    if (!g_log) return;
    std::fputs("beep\n", g_log);
    std::fflush(g_log);
}

void ClearWatches() { WatchedWidgets().clear(); }

}  // namespace gallery
