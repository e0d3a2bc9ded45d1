#pragma once
// Read-only view of a zip archive through the file object model: the
// archive is a flat directory, its members files read front to back,
// stored or deflated. The archive may stand alone or be appended to
// another file. Member names match without regard to ASCII case.
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/dir.h"
#include "runtime/file.h"

// Construction reads the central directory; its error then says what went
// wrong: fe_read the container failed, fe_no_memory, fe_corrupt no or a bad
// end record.
class zip_file : public si_dir {
public:
    // The container is not owned and must outlive the archive and its members.
    explicit zip_file(ri_file* container);

    si_file* open_file(const char16_t* name, std::uint8_t flag = 0) override;
    si_file* open_file(i_dir::iterator* entry, std::uint8_t flag = 0) override;
    si_file* open_file(const i_dir::identifier* id, std::uint8_t flag = 0) override;
    i_dir* open_dir(const char16_t* name) override;
    i_dir* open_dir(i_dir::iterator* entry) override;
    i_dir* open_dir(const i_dir::identifier* id) override;
    i_dir* open_path_dir(const char16_t** path) override;
    i_dir::iterator* iterate() override;
    i_dir::iterator* find(const char16_t* name) override;
    i_dir::iterator* find(const i_dir::identifier* id) override;
    i_dir::iterator* self() override;
    int compare_dir(i_dir* other) override;
    int compare_identifiers(const i_dir::identifier* a, const i_dir::identifier* b) override;

    // Position of the archive's start within the container.
    std::uint64_t base() const { return base_; }
    std::uint16_t entry_count() const { return entry_count_; }
    ri_file* container() const { return container_; }
    const std::vector<std::uint8_t>& central_directory() const { return directory_; }
    bool has_directory() const { return has_directory_; }

private:
    void read_directory();

    ri_file* container_;
    std::uint64_t base_ = 0;
    std::uint16_t entry_count_ = 0;
    std::vector<std::uint8_t> directory_;
    bool has_directory_ = false;
};

// Walks the members in the order of the central directory. Stops with
// fe_corrupt at a header that would run past the directory's end.
class zip_iterator : public i_dir::iterator {
public:
    explicit zip_iterator(const zip_file* archive);

    void next() override;
    i_dir::identifier* identifier() override { return nullptr; }
    const char16_t* name() override;
    std::uint64_t size() override;
    std::uint64_t allocated_size() override;
    file_type type() override { return ft_regular; }

    // Offset of the current central header within the directory block.
    std::size_t header_offset() const { return at_; }
    const zip_file* archive() const { return archive_; }

private:
    bool load();

    const zip_file* archive_;
    std::size_t at_ = 0;
    unsigned left_;
    std::u16string name_;
};

// A member open for reading. Its error: fe_not_supported for a method other
// than stored or deflated, fe_read when the container failed, fe_corrupt
// for a bad local header, a bad checksum or data that ends early,
// fe_no_memory. The read after the last byte checks the CRC-32.
class file_in_zip : public si_file {
public:
    // header: offset of the member's central header in the directory block.
    file_in_zip(zip_file* archive, std::size_t header);
    ~file_in_zip() override;
    file_in_zip(const file_in_zip&) = delete;
    file_in_zip& operator=(const file_in_zip&) = delete;

    void read(void* buffer, std::size_t count, std::size_t& done) override;
    void rewind() override;
    std::uint64_t size() override { return size_; }

private:
    bool seek_container(std::uint64_t position);

    zip_file* archive_;
    std::size_t header_;
    std::uint16_t method_ = 0;
    std::uint32_t expected_crc_ = 0;
    std::unique_ptr<z_stream> inflater_;
    std::vector<std::uint8_t> input_;
    std::uint64_t local_header_ = 0;
    std::uint64_t position_ = 0;
    std::uint32_t crc_ = 0;
    std::uint32_t compressed_left_ = 0;
    std::uint32_t uncompressed_left_ = 0;
    std::uint64_t size_ = 0;
};
