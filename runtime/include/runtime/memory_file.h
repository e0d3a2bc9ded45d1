#pragma once
// A read-write file held in memory: for reading files that are already in
// memory through the file object model, and for tests.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/file.h"

class memory_file : public rio_file {
public:
    // limit caps the size the file may grow to; a write beyond it is cut
    // short with fe_disk_full.
    static constexpr std::uint64_t no_limit = ~std::uint64_t(0);

    memory_file() = default;
    explicit memory_file(std::vector<std::uint8_t> bytes, std::uint64_t limit = no_limit);
    explicit memory_file(std::string_view bytes);

    void read(void* buffer, std::size_t count, std::size_t& done) override;
    void write(const void* buffer, std::size_t count, std::size_t& done) override;
    std::uint64_t seek(std::uint64_t position) override;
    std::uint64_t seek_relative(std::int64_t offset) override;
    std::uint64_t seek_from_end(std::int64_t offset) override;
    void truncate(std::uint64_t size) override;

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::uint64_t position() const { return position_; }

private:
    std::uint64_t move_to(bool valid, std::uint64_t position);

    std::vector<std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
    std::uint64_t limit_ = no_limit;
};
