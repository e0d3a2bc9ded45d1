#pragma once
// Events and semaphores over POSIX threads. Waits take milliseconds:
// 0 polls, a negative value (-1) waits forever.
#include <sys/time.h>

#include <ctime>
#include <memory>

namespace Processor {

constexpr int kWaitForever = -1;

class Event {
public:
    // A new event, not signalled. A manual-reset event stays signalled until
    // Reset; an auto-reset event releases one waiter per Set and remembers no
    // Set made while nobody waits.
    static std::unique_ptr<Event> Create(bool manual);

    virtual ~Event() = default;
    virtual void Set() = 0;
    virtual void Reset() = 0;
    // Signalled: clears the flag and wakes nobody. Otherwise wakes every
    // waiting thread without setting the flag.
    virtual void Pulse() = 0;
    // True when signalled or woken before the time ran out.
    virtual bool Wait(int ms) = 0;
};

// The absolute wall-clock deadline of a timed wait of ms (> 0) milliseconds
// starting at now.
timespec event_deadline(const timeval& now, int ms);

class Semaphore {
public:
    static std::unique_ptr<Semaphore> Create(unsigned count);

    virtual ~Semaphore() = default;
    virtual void Post() = 0;
    virtual void Wait() = 0;
    // Takes one count without blocking; false when the count is 0.
    virtual bool TryWait() = 0;
};

}  // namespace Processor
