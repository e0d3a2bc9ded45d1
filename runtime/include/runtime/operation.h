#pragma once
// Operations: messengers that pass their questions on to an observer
// messenger (the GUI's, say) and own a set of controls, each a value that
// tells its listeners when it changes.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "runtime/messenger.h"
#include "runtime/string.h"

namespace Processor {

using ControlValue = std::int64_t;

// Receives the new value of a control it listens to.
class ControlListener {
public:
    virtual ~ControlListener() = default;
    virtual void OnControlValue(ControlValue value) = 0;
};

class Control {
public:
    explicit Control(std::int32_t id) : id_(id) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // Listeners are kept in order of addition; the same one may be added
    // twice. Removing takes out its first occurrence.
    virtual void AddListener(ControlListener* listener);
    virtual void RemoveListener(ControlListener* listener);

    // The current value, and the text the control shows.
    virtual ControlValue Value() const = 0;
    virtual String Label() const = 0;
    virtual void SetEnabled(bool) {}
    virtual void SetVisible(bool) {}
    virtual bool IsEnabled() const { return true; }
    virtual bool IsVisible() const { return true; }
    virtual std::int32_t Maximum() const { return 2147483647; }
    // How far a progress control has come, 0 to 1.
    virtual double Fraction() const { return 0.0; }
    virtual void Refresh() {}

    // Calls each listener with the value, in order.
    virtual void Notify(ControlValue value);
    // Takes the value; true when it changed.
    virtual bool Assign(ControlValue value);

    // Assign, and Notify when the value changed.
    void Set(ControlValue value);

    std::int32_t Id() const { return id_; }

private:
    std::vector<ControlListener*> listeners_;
    std::int32_t id_;
};

class Operation : public Messenger {
public:
    Operation() = default;
    ~Operation() override;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // The observer's answer, or 0 at once without an observer.
    std::uint32_t Ask(const MessageRecord& record) override;
    // Passed to the observer; nothing without one.
    void CancelQuestion(std::int32_t key) override;
    void CancelAllQuestions() override;

    // The operation owns its controls. A control added under an id that is
    // taken replaces the earlier one, which is deleted unless the operation
    // still holds it under another id.
    void AddControl(std::uint32_t id, Control* control);
    void AddControl(std::uint32_t id, std::unique_ptr<Control> control) { AddControl(id, control.release()); }
    Control* FindControl(std::uint32_t id) const;
    // Set (value) on every control in ascending id order.
    void SetAllControls(ControlValue value);
    virtual void ResetControls() { SetAllControls(-1); }

    // The observer is not owned; null when none.
    void SetObserver(Messenger* observer) { observer_.store(observer); }
    Messenger* Observer() const { return observer_.load(); }

private:
    bool holds(const Control* control) const;

    std::map<std::uint32_t, Control*> controls_;
    std::atomic<Messenger*> observer_{nullptr};
};

}  // namespace Processor
