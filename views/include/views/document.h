#pragma once
// A document that views observe: a view registers by sending it message
// type 16 and leaves with type 17; the document tells every observer about
// its changes with notifyTargets.
#include <cstdint>
#include <set>

#include "toolkit/document.h"

// The message types of registering and unregistering an observer (the
// numbers the graphics layer's created and destroyed events also use).
inline constexpr uint32_t SEL_ADD_OBSERVER = 16;
inline constexpr uint32_t SEL_REMOVE_OBSERVER = 17;

class FXQDocument : public FXDocument {
    FX_OBJECT_CLASS(FXQDocument)

public:
    // The id every notification to observers carries (a window collects
    // the change flags of type 38 with it).
    static constexpr uint32_t kObserverId = 59;

    FXQDocument() = default;
    ~FXQDocument() override;

    // Sends (type, id 59) with the data to every observer in address order.
    // Observers must not register or unregister from inside it.
    void notifyTargets(uint32_t type, void* data);

    bool isObserver(FXObject* object) const { return observers.count(object) != 0; }
    size_t observerCount() const { return observers.size(); }

    long onAddObserver(FXObject* sender, FXSelector selector, void* data);
    long onRemoveObserver(FXObject* sender, FXSelector selector, void* data);

protected:
    std::set<FXObject*> observers;
};
