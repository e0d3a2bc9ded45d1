#pragma once
// Another write action on a thread of its own, guarding the whole disk until
// the object ends.
#include "guarded_writes.h"

#include <future>
#include <thread>

namespace wipertest {

class OtherAction {
public:
    explicit OtherAction(const stddisk* disk)
        : thread_([this, disk] {
              GuardedWrites action(disk);
              guarded_.set_value(action.ok());
              ended_.get_future().wait();
          }) {}
    OtherAction(const OtherAction&) = delete;
    OtherAction& operator=(const OtherAction&) = delete;
    ~OtherAction() {
        ended_.set_value();
        thread_.join();
    }
    // Whether its guard found the disk free; waits for the look.
    bool guarded() { return guarded_.get_future().get(); }

private:
    std::promise<bool> guarded_;
    std::promise<void> ended_;
    std::thread thread_;
};

}  // namespace wipertest
