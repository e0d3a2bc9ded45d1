#pragma once
// Computers, disks and partitions described by an image: a client hands in
// an image object, and the model builds a computer from the image's items
// so that browsing and property queries work on an image's contents as on
// real disks. The image object, its format and its reading are the
// client's; every sector transfer on an image disk fails, and an image
// partition's sectors come through its disk's plain twin.
#include "disk/computer.h"
#include "diskaccess/hooks.h"
#include "front/image_job.h"
#include "tables/holder.h"

#include <cstdint>
#include <memory>

class virt_fs;

// Kinds of an image's items.
enum : std::uint32_t { IMAGE_ITEM_SECTION = 1, IMAGE_ITEM_DISK = 2, IMAGE_ITEM_PARTITION = 3 };

// What the model asks of an image. A describe step answers 0 on success,
// else an error code.
class da_image_object {
public:
    virtual ~da_image_object() = default;
    virtual std::uint32_t describe_partition(std::uint32_t item, da_fs_info* entry,
                                             da_partition_description& description) = 0;
    virtual std::uint32_t item_count() = 0;
    virtual std::uint32_t item_kind(std::uint32_t item) = 0;
    virtual std::uint32_t info_a(std::uint32_t image_index) = 0;
    virtual std::uint32_t info_b(std::uint32_t image_index) = 0;
    virtual std::uint32_t describe_disk(std::uint32_t item, da_disk_description& description) = 0;
    // A message record of the resizer's form, or none.
    virtual const resizer::MessageRecord* check_partition(std::uint32_t item, da_fs_info* entry) = 0;
    // A disk object that reads the disk item's sectors, or none.
    virtual std::unique_ptr<smart_op_disk> sector_source(std::uint32_t item) = 0;

    // The image's own job (code 3): its size in bytes, and its run with the
    // front's cancel flag and progress hook, which answers a message record
    // of the resizer's form or none.
    virtual std::uint64_t size() = 0;
    virtual const resizer::MessageRecord* run(resizer::CancelFlag cancel, da_step_progress_hook progress) = 0;
    // Told once at the end of every commit.
    virtual void commit_over() = 0;

    // Restores a partition item into `target`, whose disk, sector size,
    // place and cancel flag name where it goes; the image fills in the file
    // system it wrote (`bootRecords`[0] non-zero when the boot area started
    // the partition). Answers a message record of the resizer's form, or
    // none; `modified` is set once the target's sectors were touched.
    virtual const resizer::MessageRecord* restore(std::uint32_t item, resizer::PartitionParameters& target,
                                                  const resizer::PartitionOptions& options,
                                                  std::uint8_t* modified) = 0;
    // A disk's image of an image index (the sectors outside its
    // partitions): its size in sectors, and its writing onto a disk.
    virtual std::uint64_t disk_image_sectors(std::int32_t image_index) = 0;
    virtual const resizer::MessageRecord* write_disk_image(std::int32_t image_index, stddisk* target,
                                                           da_step_progress_hook progress) = 0;
};

class archive_computer : public da_computer {
public:
    // `cancel` becomes the cancel flag of every image partition's parameters.
    archive_computer(std::unique_ptr<da_image_object> image, resizer::CancelFlag cancel);
    ~archive_computer() override;

    bool is_usable() const override { return false; }

    da_image_object* image() const { return image_.get(); }
    std::int32_t section_index = -1;

private:
    std::unique_ptr<da_image_object> image_;
};

// The plain twin of an image disk: its sectors read through the image's
// sector source.
class arc_pln_disk : public plain_disk {
public:
    explicit arc_pln_disk(std::unique_ptr<smart_op_disk> source);
    [[nodiscard]] bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override;

private:
    std::unique_ptr<smart_op_disk> source_;
};

class archive_disk : public stddisk {
public:
    // A disk described by the image's item `item` (described), or, with
    // none, a disk for partitions met before any disk item.
    archive_disk(archive_computer* computer, da_image_object* image, std::uint32_t item, std::int32_t section,
                 bool described);
    ~archive_disk() override;

    // Every transfer fails; only the table re-read (5) succeeds, doing nothing.
    [[nodiscard]] bool raw_op(int code, da_sector first, void* buffer, da_sector count, da_sector* done) override;
    std::uint32_t disk_number() const override { return number_; }
    bool has_tables() const override { return has_tables_; }

    // The plain twin, made once from the image's sector source; none
    // without one or for an undescribed disk.
    arc_pln_disk* plain_twin();

    std::uint32_t item_index = 0;
    std::int32_t section = 0;
    bool described = false;

private:
    da_image_object* image_ = nullptr;
    std::unique_ptr<arc_pln_disk> twin_;
    bool twin_made_ = false;
    std::uint32_t number_ = 0;
    bool has_tables_ = false;
};

class archive_holder : public partition_holder {
public:
    archive_holder(archive_disk* disk, da_image_object* image, std::uint32_t item, resizer::CancelFlag cancel);
    ~archive_holder() override;

    stddisk* get_disk() const override { return nullptr; }
    std::uint8_t letter_in_scheme(std::uint32_t scheme) const override;
    std::uint8_t letter() const override { return letter_byte_; }
    void set_letter_byte(std::uint8_t value) override { letter_byte_ = value; }

    std::uint8_t type() const override { return description_[8]; }
    bool description_active() const { return description_[2] != 0; }
    bool description_primary() const { return description_[1] != 0; }
    std::uint32_t description_hidden() const;
    // Whether the description's mode byte is other than 1.
    bool not_mode_one() const { return description_[0] != 1; }

    std::uint32_t item_index = 0;
    std::uint32_t image_error = 0;
    da_partition_description description_{};

private:
    std::uint8_t letter_byte_ = 0;
    std::unique_ptr<da_fs_info> entry_;  // not in the cache: the image analyses it
};

// The image of an image partition's computer, or none.
da_image_object* da_image_of(const archive_holder* partition);
// Restores an image partition into `target`.
const resizer::MessageRecord* da_image_restore(archive_holder* partition, resizer::PartitionParameters& target,
                                               const resizer::PartitionOptions& options, std::uint8_t* modified);

// Builds the computer's disks and partitions from its image.
void da_build_image_computer(archive_computer* computer, resizer::CancelFlag cancel);

// The image index of a disk: its section in an image, -1 for other disks.
std::int32_t da_disk_image_index(const stddisk* d);
// The image-index filter that selecting the computer sets: an image
// computer's own section, -1 for other computers.
std::int32_t da_computer_image_index(da_computer* c);
// Tells every image computer's image that a commit is over.
void da_image_computers_commit_over();

// Queries over any model object (false, none or -1 for other objects).
archive_computer* da_as_image_computer(da_computer* c);
archive_disk* da_as_image_disk(stddisk* d);
archive_holder* da_as_image_holder(holder* h);
