// "algoritm.ini" read through the file object model as the wiper loads it,
// then written back out.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "diskaccess/wipe_algorithm.h"
#include "runtime/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    memory_file file(std::vector<std::uint8_t>(data, data + size));
    WContainer container;
    if (container.Load(file, nullptr)) {
        memory_file out;
        (void)container.Save(out);
    }
    return 0;
}
