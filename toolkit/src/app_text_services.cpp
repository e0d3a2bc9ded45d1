// The application's shared break iterators and collator.
#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>

#include <memory>

#include "toolkit/app.h"

// Four ICU objects, each made on the first request for it and then shared by later callers of its
// getter.
struct FXTextServices {
    // Not yet asked, made, or failed for good.
    template <class T>
    struct Cached {
        std::unique_ptr<T> object;
        // Tells a failed creation from one not yet asked for, since both leave `object` null.
        bool tried = false;

        template <class Make>
        T* get(Make make) {
            if (!tried) {
                // Set before the attempt, so a failure is remembered: later calls return null
                // without running `make` again.
                tried = true;
                UErrorCode status = U_ZERO_ERROR;
                object.reset(make(status));
                if (U_FAILURE(status)) object.reset();
            }
            return object.get();
        }
    };

    Cached<icu::BreakIterator> word;
    Cached<icu::BreakIterator> line;
    Cached<icu::BreakIterator> character;
    Cached<icu::Collator> collator;
};

// The delete needs the complete type, which is defined just above.
void FXTextServicesDeleter::operator()(FXTextServices* services) const { delete services; }

namespace {
FXTextServices& services_of(std::unique_ptr<FXTextServices, FXTextServicesDeleter>& services) {
    if (!services) services.reset(new FXTextServices);
    return *services;
}
}  // namespace

// The iterator stays owned by the application and holds the text last set on it, so callers
// sharing it must set their own text before use. Its locale is the default at the first request; a
// later change of default is not picked up.
icu::BreakIterator* FXApp::getWordBreakIterator() {
    return services_of(text_services_).word.get([](UErrorCode& status) {
        return icu::BreakIterator::createWordInstance(icu::Locale::getDefault(), status);
    });
}

icu::BreakIterator* FXApp::getLineBreakIterator() {
    return services_of(text_services_).line.get([](UErrorCode& status) {
        return icu::BreakIterator::createLineInstance(icu::Locale::getDefault(), status);
    });
}

icu::BreakIterator* FXApp::getCharacterBreakIterator() {
    return services_of(text_services_).character.get([](UErrorCode& status) {
        return icu::BreakIterator::createCharacterInstance(icu::Locale::getDefault(), status);
    });
}

icu::Collator* FXApp::getCollator() {
    return services_of(text_services_).collator.get(
        [](UErrorCode& status) { return icu::Collator::createInstance(icu::Locale::getDefault(), status); });
}
