/*
 * Checks random_bytes with its usual source and with stub sources installed through
 * set_random_source. The stubs either fill the request or report fewer bytes than asked, and the
 * fallback's output is predicted by running std::rand from the same seed. The installed source
 * outlives a test, so the fixture puts the usual one back afterwards.
 */
#include "runtime/random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace random_test {

namespace {

using Processor::random_bytes;
using Processor::set_random_source;

long fixed_source(void* buffer, size_t count) {
    std::memset(buffer, 0x5A, count);
    return static_cast<long>(count);
}

// Writes all the bytes but reports half, 16 for a request of 32, so an 0xEE left in the result
// would show that part of a short read was kept.
long half_source(void* buffer, size_t count) {
    std::memset(buffer, 0xEE, count);
    return static_cast<long>(count / 2);
}

long missing_source(void*, size_t) { return -1; }

// The fallback generator's bytes after srand(seed).
std::vector<unsigned char> rand_bytes(unsigned seed, size_t count) {
    std::srand(seed);
    std::vector<unsigned char> bytes(count);
    for (auto& b : bytes) b = static_cast<unsigned char>(std::rand());
    return bytes;
}

class RandomBytes : public testing::Test {
protected:
    void SetUp() override {
        unsigned char warm[1];
        random_bytes(warm, 1);  // the one-time seeding is behind us
    }
    void TearDown() override { set_random_source(nullptr); }
};

TEST_F(RandomBytes, DeviceFillsTheBuffer) {
    std::vector<unsigned char> a(64, 0), b(64, 0);
    random_bytes(a.data(), a.size());
    random_bytes(b.data(), b.size());
    // Two random 64-byte draws match by chance once in 2^512.
    EXPECT_NE(a, b);
    EXPECT_NE(a, std::vector<unsigned char>(64, 0));
}

TEST_F(RandomBytes, InjectedSourceGivesItsBytes) {
    set_random_source(fixed_source);
    std::vector<unsigned char> got(16, 0);
    random_bytes(got.data(), got.size());
    EXPECT_EQ(got, std::vector<unsigned char>(16, 0x5A));
}

TEST_F(RandomBytes, ShortOrFailedReadFallsBackForTheWholeBuffer) {
    for (auto source : {half_source, missing_source}) {
        set_random_source(source);
        std::vector<unsigned char> want = rand_bytes(1234, 32);
        // rand_bytes has already drawn 32 values, so the generator goes back to the start of the
        // sequence before random_bytes draws.
        std::srand(1234);
        std::vector<unsigned char> got(32, 0);
        random_bytes(got.data(), got.size());
        EXPECT_EQ(got, want);
    }
}

TEST_F(RandomBytes, ConcurrentCallsAreSafe) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            unsigned char buffer[256];
            for (int n = 0; n < 50; ++n) random_bytes(buffer, sizeof buffer);
        });
    for (auto& t : threads) t.join();
}

}  // namespace

}  // namespace random_test
