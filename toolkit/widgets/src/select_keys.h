#pragma once
// The selection rules the list and the tree share for keys, type-ahead and
// a press in extended mode, written once over the view's own item handle:
// an index in the list, an item in the tree. The caller says whether the
// anchor is set and whether an item is enabled, as each view tells it.
#include <cstdint>

#include "toolkit/app.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"

namespace selectkeys {

inline bool IsModifier(uint32_t code) {
    return (code >= FX_KEYSYM_SHIFT_L && code <= FX_KEYSYM_CONTROL_R) || code == FX_KEYSYM_ALT_L ||
           code == FX_KEYSYM_ALT_R;
}

// Text typed with no Control or Alt, and not a function key, looks an item up.
inline bool IsTyped(const FXEvent& event) {
    const uint32_t code = event.code;
    return !(event.state & (FX_STATE_CONTROL | FX_STATE_ALT)) && !((code & 0x8000) && !(code & 0x80000000));
}

// The lookup text grows by what was typed and lapses after the typing pause.
inline void ExtendLookup(FXApp* app, FXObject* view, FXSelector timer_id, FXWString& lookup, FXTimer*& timer,
                         const FXWString& typed) {
    lookup.append(typed);
    if (timer) timer = app->removeTimeout(timer);
    timer = app->addTimeout(static_cast<int32_t>(app->getTypingSpeed()), view, timer_id);
}

// Shift in extended mode: the anchor's range grows to the item, or with
// no anchor the item is selected.
template <class View, class Item>
void ExtendFromAnchor(View& view, Item item, Item anchor, bool has_anchor) {
    if (has_anchor) {
        view.selectItem(anchor, true);
        view.extendSelection(item, true);
    } else {
        view.selectItem(item, true);
    }
}

// A move in extended mode: Shift extends from the anchor, Control leaves
// the selection alone, a plain move selects the new item only.
template <class View, class Item>
void SelectOnMove(View& view, Item item, Item anchor, bool has_anchor, uint32_t state) {
    if (state & FX_STATE_SHIFT) {
        ExtendFromAnchor(view, item, anchor, has_anchor);
        if (!has_anchor) view.setAnchorItem(item);
    } else if (!(state & FX_STATE_CONTROL)) {
        view.killSelection(true);
        view.selectItem(item, true);
        view.setAnchorItem(item);
    }
}

enum class Mode { kBrowse, kToggle, kExtended };  // kToggle: single and multiple selection

// Space on an enabled item; the item becomes the anchor.
template <class View, class Item>
void SelectOnSpace(View& view, Item item, Item anchor, bool has_anchor, uint32_t state, Mode mode) {
    switch (mode) {
        case Mode::kToggle: view.toggleItem(item, true); break;
        case Mode::kExtended:
            if (state & FX_STATE_SHIFT) {
                ExtendFromAnchor(view, item, anchor, has_anchor);
            } else if (state & FX_STATE_CONTROL) {
                view.toggleItem(item, true);
            } else {
                view.killSelection(true);
                view.selectItem(item, true);
            }
            break;
        case Mode::kBrowse: break;  // the current item is the selection
    }
    view.setAnchorItem(item);
}

// The item the typed text found becomes current, visible and the anchor;
// in extended mode, the only one selected when it is enabled.
template <class View, class Item>
void SelectFound(View& view, Item hit, bool select_only_it) {
    view.setCurrentItem(hit, true);
    view.makeItemVisible(hit);
    if (select_only_it) {
        view.killSelection(true);
        view.selectItem(hit, true);
    }
    view.setAnchorItem(hit);
}

// A press in extended mode: Shift extends from the anchor, Control adds the
// item, a plain press on an unselected item selects it alone.
template <class View, class Item>
void SelectOnPress(View& view, Item item, bool enabled, bool selected, Item anchor, bool has_anchor,
                   bool anchor_enabled, uint32_t state) {
    if (state & FX_STATE_SHIFT) {
        if (has_anchor) {
            if (anchor_enabled) view.selectItem(anchor, true);
            view.extendSelection(item, true);
        } else {
            if (enabled) view.selectItem(item, true);
            view.setAnchorItem(item);
        }
    } else if (state & FX_STATE_CONTROL) {
        if (enabled && !selected) view.selectItem(item, true);
        view.setAnchorItem(item);
    } else {
        if (enabled && !selected) {
            view.killSelection(true);
            view.selectItem(item, true);
        }
        view.setAnchorItem(item);
    }
}

}  // namespace selectkeys
