// The placement keys of windows with a registry section.
#include "toolkit/window.h"

#include "toolkit/app.h"
#include "toolkit/registry.h"

void FXWindow::setRegistrySection(const FXWString* section) {
    if (section)
        section_ = *section;
    else
        section_.reset();
}

// Width and height are kept only where they differ from the defaults.
void FXWindow::writePlacement(const PlacementWriter& write) {
    write(u"X", x_);
    write(u"Y", y_);
    if (width_ != getDefaultWidth()) write(u"Width", width_);
    if (height_ != getDefaultHeight(width_)) write(u"Height", height_);
    write(u"Shown", shown() ? 1 : 0);
}

// Stored directly: nothing is moved or laid out.
void FXWindow::readPlacement(const PlacementReader& read) {
    x_ = read(u"X", x_);
    y_ = read(u"Y", y_);
    width_ = read(u"Width", width_);
    height_ = read(u"Height", height_);
    if (read(u"Shown", shown() ? 1 : 0))
        flags_ |= FLAG_SHOWN;
    else
        flags_ &= ~FLAG_SHOWN;
}

void FXWindow::saveToRegistry() {
    FXRegistry* registry = getApp() ? getApp()->getRegistry() : nullptr;
    if (!section_ || !registry) return;
    writePlacement([&](const char16_t* key, int32_t value) { registry->writeIntEntry(*section_, FXWString(key), value); });
}

int32_t FXWindow::loadFromRegistry() {
    if (!section_) return 0;
    // Before init there is no registry: every key keeps its current value.
    if (FXRegistry* registry = getApp() ? getApp()->getRegistry() : nullptr)
        readPlacement([&](const char16_t* key, int32_t value) { return registry->readIntEntry(*section_, FXWString(key), value); });
    return 1;
}
