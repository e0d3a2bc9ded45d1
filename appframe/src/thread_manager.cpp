/*
 * Ties a worker thread to a window through a proxy whose lock guards the enabled flag, so that
 * chores are queued for the window only while it is attached and enabled.
 */
#include "appframe/thread_manager.h"

#include "toolkit/window.h"

FXQThreadManager::FXQThreadManager(FXWindow* owner) : Processor::ObjectProxyBase<FXWindow>(owner) {}

FXQThreadManager::~FXQThreadManager() = default;

// An existing worker counts as success; body and argument are then ignored.
bool FXQThreadManager::start(Processor::ThreadFunction body, void* argument) {
    if (GetThread()) return true;
    return StartWorker(body, argument) == 0;
}

bool FXQThreadManager::postChore(uint32_t selector, FXQuorvelApp::choreParam* parameter, uint32_t extra,
                                 bool replace) {
    ProxyBase::Lock();
    FXWindow* owner = Target();
    auto* app = owner && enabled_ ? dynamic_cast<FXQuorvelApp*>(owner->getApp()) : nullptr;
    if (app) app->addChoreLocked(owner, selector, parameter, extra, replace);
    ProxyBase::Unlock();
    return app != nullptr;
}

void FXQThreadManager::stopTask() {
    ProxyBase::Lock();
    enabled_ = false;
    ProxyBase::Unlock();
}

bool FXQThreadManager::isEnabled() {
    ProxyBase::Lock();
    const bool enabled = enabled_;
    ProxyBase::Unlock();
    return enabled;
}

// Chores are stopped before the target is cleared, and Release comes last because nothing may
// touch the object after it.
void FXQThreadManager::abandon() {
    stopTask();
    ClearTarget();
    Release();
}

FXQThreadControl::~FXQThreadControl() { endTask(); }

void FXQThreadControl::setTask(FXQThreadManager* task) {
    FXQThreadManager* old = task_;
    task_ = task;
    if (old && old != task) old->abandon();
}
