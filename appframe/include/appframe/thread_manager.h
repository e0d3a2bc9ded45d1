#pragma once
// One worker per task of an owner window: the worker hands its results to
// the window as chores, and only while the window is still interested.
// The manager lives while the owner or the worker holds a reference.
#include <cstdint>

#include "appframe/quorvel_app.h"
#include "runtime/ref_object.h"
#include "runtime/thread.h"

class FXWindow;

class FXQThreadManager : public Processor::ObjectProxyBase<FXWindow>,
                         public Processor::ThreadSafe,
                         public Processor::ProtectedObject {
public:
    using ProxyBase = Processor::ObjectProxyBase<FXWindow>;

    // The owner holds the first reference.
    explicit FXQThreadManager(FXWindow* owner);

    // Starts the worker once in the manager's life: body(argument), then
    // the worker's reference goes. True when a worker runs or ran; false
    // when no thread could start.
    bool start(Processor::ThreadFunction body, void* argument);
    // On the worker: queues a chore to the owner window while it is set and
    // the task enabled. False when nothing was queued: the parameter then
    // stays the caller's to delete.
    bool postChore(uint32_t selector, FXQuorvelApp::choreParam* parameter, uint32_t extra, bool replace);
    // From now on postChore delivers nothing.
    void stopTask();
    bool isEnabled();
    // The owner's end of interest: stop, forget the owner, drop its
    // reference. The worker finishes on its own.
    void abandon();

protected:
    ~FXQThreadManager() override;
    void Destroy() override { delete this; }

private:
    bool enabled_ = true;  // under the proxy's mutex
};

// The mix-in through which an owner window holds its running task; its
// destructor ends the interest in it.
class FXQThreadControl {
public:
    FXQThreadControl() = default;
    virtual ~FXQThreadControl();
    FXQThreadControl(const FXQThreadControl&) = delete;
    FXQThreadControl& operator=(const FXQThreadControl&) = delete;

    FXQThreadManager* getTask() const { return task_; }
    // Ends the interest in the task held so far, then holds this one (the
    // owner's reference passes to the control).
    void setTask(FXQThreadManager* task);
    void endTask() { setTask(nullptr); }

private:
    FXQThreadManager* task_ = nullptr;
};
