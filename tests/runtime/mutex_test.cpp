/*
 * Checks that a mutex locked twice by one thread stays closed to others until it has been unlocked
 * twice.
 */
#include "runtime/mutex.h"

#include <gtest/gtest.h>

#include <thread>

namespace mutex_test {

TEST(Mutex, RecursiveLockTwiceThenFreeForOthers) {
    Processor::Mutex m;
    Processor::init_mutex(&m);
    Processor::lock_mutex(&m);
    Processor::lock_mutex(&m);
    Processor::unlock_mutex(&m);
    bool other_got_it = true;
    // Tried from a second thread, because a recursive mutex would grant the owner another lock.
    std::thread([&] { other_got_it = pthread_mutex_trylock(&m) == 0; }).join();
    EXPECT_FALSE(other_got_it) << "still held once";
    Processor::unlock_mutex(&m);
    std::thread([&] {
        other_got_it = pthread_mutex_trylock(&m) == 0;
        // The thread that got the lock must release it itself, before the mutex is destroyed.
        if (other_got_it) pthread_mutex_unlock(&m);
    }).join();
    EXPECT_TRUE(other_got_it);
    Processor::destroy_mutex(&m);
}

}  // namespace mutex_test
