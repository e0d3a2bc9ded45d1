/*
 * Swaps the process's message texts for the lifetime of one object. The constructor copies the
 * current texts into saved_, overlays the replacements on a second copy and loads that; the
 * destructor loads saved_ again. Both go through load(), which has catalogue_bytes() build a
 * catalogue image in memory and hands it to the loader as a file.
 */
#pragma once
// Replaces some texts of the message table for one test: the rest are the
// real catalogue's, and the table in use before comes back at the end.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/memory_file.h"
#include "runtime/message_catalogue.h"

namespace wipertest {

// Layout: text count, block size, one offset per text, then the block, with numbers and UTF-16
// units low byte first. For {"", "a"} the block is 6 bytes (shared terminator, 'a', its
// terminator), the offsets are 0 and 2, and the image is 4 * 4 + 6 = 22 bytes.
inline std::vector<std::uint8_t> catalogue_bytes(const std::vector<std::u16string>& texts)
{
    std::vector<std::uint8_t> block = {0, 0};  // the shared empty text
    std::vector<std::uint32_t> offsets;
    for (const std::u16string& text : texts) {
        if (text.empty()) {
            offsets.push_back(0);
            continue;
        }
        offsets.push_back(static_cast<std::uint32_t>(block.size()));
        for (char16_t c : text) {
            block.push_back(static_cast<std::uint8_t>(c));
            block.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        block.push_back(0);
        block.push_back(0);
    }
    std::vector<std::uint8_t> bytes;
    auto put32 = [&bytes](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put32(static_cast<std::uint32_t>(texts.size()));
    put32(static_cast<std::uint32_t>(block.size()));
    for (std::uint32_t offset : offsets)
        put32(offset);
    bytes.insert(bytes.end(), block.begin(), block.end());
    return bytes;
}

class ScopedCatalogue {
public:
    explicit ScopedCatalogue(const std::map<int, std::u16string>& replaced)
    {
        // Copied into owned strings before load() replaces the table they are read from.
        for (int n = 0; n < Processor::message_count; ++n)
            saved_.emplace_back(Processor::message_text(n));
        std::vector<std::u16string> texts = saved_;
        // at() throws for a number outside the table, negative ones included, and does so before
        // load(), so the table is still unchanged then.
        for (const auto& [number, text] : replaced)
            texts.at(static_cast<std::size_t>(number)) = text;
        load(texts);
    }
    ~ScopedCatalogue() { load(saved_); }
    ScopedCatalogue(const ScopedCatalogue&) = delete;
    ScopedCatalogue& operator=(const ScopedCatalogue&) = delete;

private:
    static void load(const std::vector<std::u16string>& texts)
    {
        memory_file file(catalogue_bytes(texts));
        if (!load_message_catalogue(&file))
            std::abort();
    }

    std::vector<std::u16string> saved_;
};

}  // namespace wipertest
