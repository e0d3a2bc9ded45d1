/*
 * Keeps controls under numeric ids and forwards questions to a messenger when one is set.
 * Control::Set notifies listeners only if Assign accepts the value, and SetAllControls does this
 * for each id. The operation owns its controls; since one control may stand under several ids, it
 * is deleted only when the last of them lets go.
 */
#include "runtime/operation.h"

#include <algorithm>
#include <set>

namespace Processor {

void Control::AddListener(ControlListener* listener) { listeners_.push_back(listener); }

void Control::RemoveListener(ControlListener* listener)
{
    // Removes one entry at a time, so a listener added twice must be removed twice.
    auto at = std::find(listeners_.begin(), listeners_.end(), listener);
    if (at != listeners_.end())
        listeners_.erase(at);
}

void Control::Notify(ControlValue value)
{
    // A copy: a listener may add or remove listeners while it is called.
    std::vector<ControlListener*> listeners = listeners_;
    // A listener removed during this round is still called from the copy, so it must live until
    // the round ends.
    for (ControlListener* listener : listeners)
        listener->OnControlValue(value);
}

bool Control::Assign(ControlValue) { return false; }

void Control::Set(ControlValue value)
{
    if (Assign(value))
        Notify(value);
}

Operation::~Operation()
{
    // A control kept under two ids is still deleted once.
    std::set<Control*> owned;
    for (auto& [id, control] : controls_)
        owned.insert(control);
    controls_.clear();
    for (Control* control : owned)
        delete control;
}

std::uint32_t Operation::Ask(const MessageRecord& record)
{
    // Loaded once, so the test and the call use the same pointer even if observer_ changes in
    // between. Without a messenger the answer is 0.
    Messenger* observer = observer_.load();
    return observer ? observer->Ask(record) : 0;
}

void Operation::CancelQuestion(std::int32_t key)
{
    if (Messenger* observer = observer_.load())
        observer->CancelQuestion(key);
}

void Operation::CancelAllQuestions()
{
    if (Messenger* observer = observer_.load())
        observer->CancelAllQuestions();
}

bool Operation::holds(const Control* control) const
{
    return std::any_of(controls_.begin(), controls_.end(), [control](const auto& entry) { return entry.second == control; });
}

// A null control removes the id.
void Operation::AddControl(std::uint32_t id, Control* control)
{
    auto at = controls_.find(id);
    if (at == controls_.end()) {
        if (control)
            controls_.emplace(id, control);
        return;
    }
    Control* earlier = at->second;
    if (control)
        at->second = control;
    else
        controls_.erase(at);
    // Checked after the map has changed, so that holds sees only the remaining ids. Storing the
    // same control again deletes nothing.
    if (earlier != control && !holds(earlier))
        delete earlier;
}

Control* Operation::FindControl(std::uint32_t id) const
{
    auto at = controls_.find(id);
    return at == controls_.end() ? nullptr : at->second;
}

void Operation::SetAllControls(ControlValue value)
{
    for (auto& [id, control] : controls_)
        control->Set(value);
}

}  // namespace Processor
