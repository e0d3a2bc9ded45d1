// Selection and clipboard ownership and the data requests between windows.
#include <cstring>
#include <string>

#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/message_types.h"
#include "toolkit/window.h"

// Records which window owns the selection and which the clipboard, and passes data between windows
// as plain bytes. Both kinds of ownership run through the same acquire and release, steered by an
// Ownership record. A reader asks through getDNDData, which hands the request to the application;
// an answer is left in the exchange's transfer buffer by setDNDData. The text pair sits on top of
// these two and sends 16-bit units with a closing zero. For drags only the list of types is read
// here.
const char16_t FXWindow::deleteTypeName[] = u"DELETE";
const char16_t FXWindow::textTypeName[] = u"text/plain";
const char16_t FXWindow::colorTypeName[] = u"application/x-color";
const char16_t FXWindow::urilistTypeName[] = u"text/uri-list";
FXDragType FXWindow::deleteType = 0;
FXDragType FXWindow::textType = 0;
FXDragType FXWindow::colorType = 0;
FXDragType FXWindow::urilistType = 0;
FXDragType FXWindow::stringType = 1;

namespace {

// One of the two owned exchanges, and the messages of its owner.
struct Ownership {
    // Pointers to members: exchange.*kind.owner picks the selection's or the clipboard's field, so
    // one function serves both.
    FXWindow* FXDataExchange::*owner;
    std::vector<FXDragType> FXDataExchange::*types;
    uint32_t lost;
    uint32_t gained;
    // Used only to name the calling method in the fatal message.
    const char* acquire;
};

constexpr Ownership kSelection{&FXDataExchange::selection_owner, &FXDataExchange::selection_types,
                               SEL_SELECTION_LOST, SEL_SELECTION_GAINED, "acquireSelection"};
constexpr Ownership kClipboard{&FXDataExchange::clipboard_owner, &FXDataExchange::clipboard_types,
                               SEL_CLIPBOARD_LOST, SEL_CLIPBOARD_GAINED, "acquireClipboard"};

// Handlers receive the application's current event itself, not a copy. The cast is needed because
// getEvent gives it out as const.
FXEvent* event_of(FXApp* app) { return const_cast<FXEvent*>(&app->getEvent()); }

// The owner handed over: the old one hears it first, and when its handler
// made yet another window owner, that one keeps it.
bool acquire(FXWindow* window, const Ownership& kind, const FXDragType* types, uint32_t count) {
    FXApp* app = window->getApp();
    if (!window->created() || !app) return false;
    if (!types || count == 0)
        fxfatal("%s::%s: should have at least one type to select.\n", window->getClassName(), kind.acquire);
    FXDataExchange& exchange = app->exchange();
    if (FXWindow* previous = exchange.*kind.owner) {
        // Cleared before the old owner is told, so a non-null owner after the message can only
        // have been set during it. A window that acquires again what it already owns also passes
        // through here and hears lost, then gained.
        exchange.*kind.owner = nullptr;
        (exchange.*kind.types).clear();
        previous->dispatchMessage(app, fxsel(kind.lost, 0), event_of(app));
        // True is returned although this window did not become the owner; hasSelection() or
        // hasClipboard() tells who holds it.
        if (exchange.*kind.owner) return true;
    }
    // Types and owner are in place before the gained message, so its handler already finds this
    // window as the owner.
    exchange.*kind.types = std::vector<FXDragType>(types, types + count);
    exchange.*kind.owner = window;
    window->dispatchMessage(window, fxsel(kind.gained, 0), event_of(app));
    return true;
}

bool release(FXWindow* window, const Ownership& kind) {
    FXApp* app = window->getApp();
    if (!window->created() || !app || app->exchange().*kind.owner != window) return false;
    // Unlike in acquire, the owner and its types are still recorded while the handler runs, so it
    // can look them up.
    window->dispatchMessage(window, fxsel(kind.lost, 0), event_of(app));
    FXDataExchange& exchange = app->exchange();
    (exchange.*kind.types).clear();
    exchange.*kind.owner = nullptr;
    return true;
}

}  // namespace

bool FXWindow::acquireSelection(const FXDragType* types, uint32_t count) {
    return acquire(this, kSelection, types, count);
}

bool FXWindow::releaseSelection() { return release(this, kSelection); }

bool FXWindow::hasSelection() const { return app_ && app_->exchange().selection_owner == this; }

bool FXWindow::acquireClipboard(const FXDragType* types, uint32_t count) {
    return acquire(this, kClipboard, types, count);
}

bool FXWindow::releaseClipboard() { return release(this, kClipboard); }

bool FXWindow::hasClipboard() const { return app_ && app_->exchange().clipboard_owner == this; }

bool FXWindow::getDNDData(FXDNDOrigin origin, FXDragType type, std::vector<uint8_t>& data) const {
    if (!created() || !app_) fxfatal("%s::getDNDData: window has not yet been created.\n", getClassName());
    return app_->requestData(origin, type, data);
}

bool FXWindow::setDNDData(FXDNDOrigin, FXDragType, std::vector<uint8_t> data) const {
    if (!created() || !app_) fxfatal("%s::setDNDData: window has not yet been created.\n", getClassName());
    // There is one buffer for all origins and types, so each answer replaces the one before. The
    // vector was passed by value and is moved in without another copy.
    app_->exchange().transfer = std::move(data);
    return true;
}

bool FXWindow::getDNDText(FXDNDOrigin origin, FXDragType type, FXWString& text) const {
    std::vector<uint8_t> data;
    // On failure the caller's text stays as it was.
    if (!getDNDData(origin, type, data)) return false;
    // Whole units only: 7 bytes give 3 units and the odd last byte is left out.
    std::u16string units(data.size() / 2, u'\0');
    if (!units.empty()) std::memcpy(units.data(), data.data(), units.size() * 2);
    // The terminating zero setDNDText sends is not part of the text.
    if (!units.empty() && units.back() == u'\0') units.pop_back();
    text = FXWString(units.data(), static_cast<int32_t>(units.size()));
    return true;
}

bool FXWindow::setDNDText(FXDNDOrigin origin, FXDragType type, const FXWString& text) const {
    const int32_t length = text.length();
    // One unit more than the text, already zero: "ab" makes 6 bytes, 4 for the letters and 2 for
    // the end. getDNDText reads them as 3 units and drops the last. An empty text still sends 2
    // bytes.
    std::vector<uint8_t> data(2 * (static_cast<size_t>(length) + 1), 0);
    if (length) std::memcpy(data.data(), text.getBuffer(), 2 * static_cast<size_t>(length));
    return setDNDData(origin, type, std::move(data));
}

bool FXWindow::inquireDNDTypes(FXDNDOrigin origin, std::vector<FXDragType>& types) const {
    if (!app_) return false;
    const FXDataExchange& exchange = app_->exchange();
    switch (origin) {
        case FROM_SELECTION:
            // Without an owner the result is false and the caller's list is not touched.
            if (!exchange.selection_owner) return false;
            types = exchange.selection_types;
            return true;
        case FROM_CLIPBOARD:
            if (!exchange.clipboard_owner) return false;
            types = exchange.clipboard_types;
            return true;
        case FROM_DRAGNDROP:
            // No source is looked for here, so true says only that the list was copied; it does
            // not show that a drag is running.
            types = exchange.drag_types;
            return true;
    }
    return false;
}

bool FXWindow::offeredDNDType(FXDNDOrigin origin, FXDragType type) const {
    if (!created() || !app_) fxfatal("%s::offeredDNDType: window has not yet been created.\n", getClassName());
    std::vector<FXDragType> types;
    // False therefore covers both cases, no owner and an owner that does not offer the type.
    if (!inquireDNDTypes(origin, types)) return false;
    for (FXDragType offered : types)
        if (offered == type) return true;
    return false;
}
