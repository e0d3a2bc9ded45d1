#pragma once
// Reference-counted objects, objects with a lock of their own, and guarded
// pointers through which worker threads reach an object that may go away.
#include <cstdint>

#include "runtime/mutex.h"

namespace Processor {

// Every reference count of every object is guarded by this one program-wide
// recursive mutex. It is a leaf lock: nothing else is taken while it is held.
void lock_reference_mutex();
void unlock_reference_mutex();

class RefObject {
public:
    RefObject() = default;
    RefObject(const RefObject&) = delete;
    RefObject& operator=(const RefObject&) = delete;

    // Does nothing once the count has reached 0: an object on its way to
    // destruction cannot be revived.
    void AddRef();
    // The release that takes the count from 1 to 0 calls Destroy, after the
    // reference mutex is released so that Destroy may release other objects.
    void Release();
    // The current count, for diagnostics and tests.
    int32_t RefCount() const;

protected:
    // Called exactly once, on the releasing thread; subclasses delete themselves.
    virtual void Destroy() = 0;
    virtual ~RefObject() = default;

private:
    int32_t count_ = 1;
};

// An object that owns one mutex of its own for its shared fields.
class ProtectedObject {
public:
    ProtectedObject() = default;
    virtual ~ProtectedObject() = default;
    ProtectedObject(const ProtectedObject&) = delete;
    ProtectedObject& operator=(const ProtectedObject&) = delete;

    Mutex* GetMutex() const { return mutex_.get(); }
    void Lock() const { mutex_.lock(); }
    void Unlock() const { mutex_.unlock(); }

private:
    OwnedMutex mutex_;
};

// A target pointer guarded by its own mutex. Workers use the target only while
// holding the mutex and only while the pointer is set; the owner clears it when
// the target goes away, after which workers find it null and do nothing.
template <class T>
class ObjectProxyBase {
public:
    explicit ObjectProxyBase(T* target = nullptr) : target_(target) {}
    virtual ~ObjectProxyBase() = default;
    ObjectProxyBase(const ObjectProxyBase&) = delete;
    ObjectProxyBase& operator=(const ObjectProxyBase&) = delete;

    // Called with the target just before the owner clears it.
    virtual void ReleaseTarget(T* /*target*/) {}

    void SetTarget(T* target) {
        MutexLock hold(mutex_.get());
        target_ = target;
    }
    void ClearTarget() {
        MutexLock hold(mutex_.get());
        if (target_) ReleaseTarget(target_);
        target_ = nullptr;
    }

    // Runs fn(target) under the mutex when the target is still there; returns
    // whether it ran.
    template <class Fn>
    bool WithTarget(Fn&& fn) {
        MutexLock hold(mutex_.get());
        if (!target_) return false;
        fn(*target_);
        return true;
    }

    // For callers that need the lock across several steps: the target may be
    // read only between Lock and Unlock.
    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }
    T* Target() const { return target_; }

private:
    T* target_;
    OwnedMutex mutex_;
};

template <class T>
class ObjectProxy : public ObjectProxyBase<T>, public RefObject {
public:
    explicit ObjectProxy(T* target = nullptr) : ObjectProxyBase<T>(target) {}

protected:
    void Destroy() override { delete this; }
};

}  // namespace Processor
