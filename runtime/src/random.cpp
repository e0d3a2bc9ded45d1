#include "runtime/random.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace Processor {

namespace {

std::once_flag opened;
int device = -1;  // kept open for the life of the process
std::atomic<RandomSource> source{nullptr};

long read_device(void* buffer, std::size_t count) {
    if (device < 0) return -1;
    return static_cast<long>(::read(device, buffer, count));
}

}  // namespace

RandomSource set_random_source(RandomSource replacement) { return source.exchange(replacement); }

void random_bytes(void* buffer, std::size_t count) {
    // Two threads making the first call together still open and seed once.
    std::call_once(opened, [] {
        device = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        std::srand(static_cast<unsigned>(std::time(nullptr)));
    });
    RandomSource from = source.load();
    long got = from ? from(buffer, count) : read_device(buffer, count);
    if (got >= 0 && static_cast<std::size_t>(got) == count) return;
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(std::rand());
}

}  // namespace Processor
