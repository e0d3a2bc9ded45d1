// The message catalogue ("vorlex.msg") loaded from a stream, then a few of
// its texts read and formatted.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/memory_file.h"
#include "runtime/message_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    memory_file file(std::vector<std::uint8_t>(data, data + size));
    if (load_message_catalogue(&file)) {
        const icu::Formattable args[] = {icu::Formattable(std::int32_t{7}), icu::Formattable("text")};
        // Numbers the program is sure to ask for, whatever the file holds.
        for (int number : {0, 1, 2, 100, 1000, 1794, 65535})
            (void)Processor::format_catalogue_message(number, args, 2);
    }
    return 0;
}
