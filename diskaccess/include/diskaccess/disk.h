#pragma once
// Disk objects: every sector the system reads or writes goes through `op`.
//
//   simpledisk <- smart_op_disk <- stddisk <- plain_disk <- local_disk <- disk_u
//
// `stddisk::op` keeps statistics and remaps sector 0 of an overlaid disk,
// `smart_op_disk::op` retries a failed run sector by sector and asks the
// read/write error question, and `raw_op` moves the bytes (disk_u.h for the
// Linux block device or image file).
#include "diskaccess/da_types.h"
#include "diskaccess/holder_chain.h"
#include "resizer/disk_io.h"
#include "runtime/aligned_buffer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class da_computer;

// Answers the read/write error question for the transfers of one caller:
// a wipe answers for its own transfers with its own policy, so a rescan or
// another disk's transfers meanwhile ask the process-wide hook as ever.
class io_error_answerer {
public:
    virtual ~io_error_answerer() = default;
    // (disk handle, disk_op code, absolute sector, owner identity) -> answer
    virtual int answer(da_value disk, int code, da_sector sector, da_value owner) = 0;
};

class simpledisk {
public:
    simpledisk() = default;
    simpledisk(const simpledisk&) = delete;
    simpledisk& operator=(const simpledisk&) = delete;
    virtual ~simpledisk() = default;

    // code: disk_op (2 read, 3 write, 5 re-read the partition table after a
    // write). first and count are sectors relative to the object; buffer holds
    // count * sector size bytes; done (may be null) receives the sectors
    // handled. True when the whole run was handled.
    [[nodiscard]] virtual bool op(int code, da_sector first, void* buffer, da_sector count,
                                  da_sector* done) = 0;

    // Makes everything written so far durable on the medium. Called at the
    // end of every pass and before a commit reports success.
    [[nodiscard]] virtual bool flush() { return true; }
};

// Also the resizer's disk: its transfers go through `op`.
class smart_op_disk : public simpledisk, public resizer::Disk {
public:
    // The recovering transfer: the whole run first, then sector by sector
    // with the user's answer for every failing sector.
    [[nodiscard]] bool op(int code, da_sector first, void* buffer, da_sector count,
                          da_sector* done) override {
        return recover(code, first, buffer, count, done, nullptr);
    }

    bool Transfer(int code, std::uint64_t first, void* buffer, std::uint64_t count) override {
        da_sector handled = 0;
        return op(code, first, buffer, count, &handled) && handled == count;
    }
    bool Zero(std::uint64_t first, std::uint64_t count) override { return raw_zero(first, count); }
    std::uint32_t SectorSize() const override { return sector_size; }
    std::uint64_t SectorCount() const override { return sector_count(); }
    void Geometry(std::uint16_t* heads, std::uint16_t* sectorsPerTrack) const override {
        *heads = static_cast<std::uint16_t>(highest_head + 1);
        *sectorsPerTrack = sectors_per_track;
    }

    virtual da_value handle() const { return 0; }
    // The fourth value of the read/write error question (0 for a whole disk).
    virtual da_value error_tag() const { return 0; }
    // One transfer of the run as it is, no recovery.
    [[nodiscard]] virtual bool raw_op(int code, da_sector first, void* buffer, da_sector count,
                                      da_sector* done) = 0;
    // Makes the run read as zeros by the medium's own call (no recovery);
    // false where there is none or it failed, and the caller writes zeros.
    [[nodiscard]] virtual bool raw_zero(da_sector first, da_sector count) {
        (void)first;
        (void)count;
        return false;
    }
    virtual da_sector base_sector() const { return 0; }
    virtual bool is_cancelled() const { return false; }

    std::uint32_t sector_size = 0;        // bytes, a power of two
    da_sector last_sector = 0;            // sector count - 1
    std::uint8_t sectors_per_track = 63;
    std::uint8_t highest_head = 15;
    da_sector highest_cylinder = 0;       // last sector / (heads) / sectors per track
    std::atomic<bool> cancelled{false};   // sticky
    std::atomic<bool> ignore_all{false};  // sticky: skip failing sectors without asking
    // Sectors a recovering read skipped (answered "ignore"): they read as
    // zeros, which a reader of structures must not take for the medium's.
    std::atomic<std::uint64_t> reads_skipped{0};

    da_sector sector_count() const { return last_sector + 1; }

protected:
    // `op` with the question answered by `answerer` (none: the hook).
    [[nodiscard]] bool recover(int code, da_sector first, void* buffer, da_sector count, da_sector* done,
                               io_error_answerer* answerer);
};

// Where a disk sits on its bus.
struct bus_location {
    std::uint32_t bus = 0;
    std::uint32_t host = 0;
    std::uint32_t target = 0;
    std::uint32_t kind = 0;  // bus_kind
};

enum bus_kind : std::uint32_t {
    BUS_NONE = 0,
    BUS_SCSI = 1,
    BUS_IDE = 3,
    BUS_FIREWIRE = 4,
    BUS_USB = 7,
    BUS_ATA_RAID = 8,
};

// The boot-area record of a disk (see the partition-table code).
struct boot_area_record {
    da_sector start = 0;
    std::array<std::uint8_t, 4> bytes{};  // [0] BIOS drive number; [3] renew boot code
    std::uint8_t marker_present = 0;
    std::uint8_t letters_alone = 0;
    std::uint32_t signature = 0;  // the word at byte 440 of sector 0
};

class stddisk : public smart_op_disk {
public:
    stddisk();
    ~stddisk() override;

    [[nodiscard]] bool op(int code, da_sector first, void* buffer, da_sector count,
                          da_sector* done) override {
        return op_answered(code, first, buffer, count, done, nullptr);
    }
    // `op` whose failing sectors are put to `answerer` instead of the
    // process-wide hook: the caller's own policy for its own transfers.
    [[nodiscard]] bool op_answered(int code, da_sector first, void* buffer, da_sector count,
                                   da_sector* done, io_error_answerer* answerer);
    // Marks the disk written like a write; an overlay's sector 0 is left to
    // the caller's write, which remaps it (or refuses it).
    bool Zero(std::uint64_t first, std::uint64_t count) override {
        if (count == 0 || (first == 0 && sector0_remapped()) || overlay_shares(first, count) ||
            !write_let_through(first, count))
            return false;
        written.store(true);
        return raw_zero(first, count);
    }
    // The transfer as `op` makes it, without an overlay's remapping of
    // sector 0: what the disk really holds there.
    [[nodiscard]] bool op_unmapped(int code, da_sector first, void* buffer, da_sector count,
                                   da_sector* done) {
        return transfer(code, first, buffer, count, done, nullptr);
    }
    da_value handle() const override { return handle_; }

    // An overlay keeps the real sector 0 in sector 1, so sectors 0 and 1 of
    // the disk are one sector of the medium: a write of a run that holds
    // sector 1 would put its bytes over sector 0's. `op` refuses such a
    // write whole, before anything is written; reads of sector 1 show the
    // real sector 1 as ever.
    bool overlay_shares(da_sector first, da_sector count) const {
        return count != 0 && first <= 1 && count > 1 - first && sector0_remapped();
    }

    // The virtual operations of a disk in their table order; the defaults
    // are those of a disk without tables.
    virtual void save_state() {}
    virtual void clear_holders() {}
    virtual void drop_tables() {}
    virtual void restore_state() {}
    virtual std::uint32_t user_value() const { return 0; }
    virtual const std::uint8_t* bios_parameters() const { return nullptr; }
    virtual const std::uint8_t* bios_extra() const { return nullptr; }
    virtual bool sector0_remapped() const { return false; }
    virtual const std::uint8_t* identify_block() const { return nullptr; }
    virtual da_sector chs_last_sector() const { return 0; }
    virtual holder* model_table() const { return nullptr; }
    virtual boot_area_record* boot_area() { return nullptr; }
    virtual owned_holder* model_table_ref() { return nullptr; }
    virtual owned_holder* real_table_ref() { return nullptr; }
    virtual std::uint8_t letters_alone() const { return 0; }
    virtual std::uint32_t signature() const { return 0; }
    virtual std::uint32_t disk_number() const;  // 1-based position in its computer
    virtual std::uint32_t flags() const { return 0; }
    virtual std::uint32_t reserved_value() const { return 0; }
    virtual std::uint8_t state() const { return 0; }
    virtual std::uint8_t state2() const { return 0; }
    virtual std::uint8_t edd_used() const { return 0; }
    virtual bool has_tables() const { return false; }
    virtual std::uint8_t primary_room() const { return 0; }
    virtual std::uint8_t logical_room() const { return 0; }
    virtual std::uint8_t boot_area_marked() const { return 0; }
    virtual std::uint8_t empty_root_slot() const { return 0; }
    std::uint8_t writable_byte() const { return static_cast<std::uint8_t>(is_writable()); }
    virtual bool is_writable() const { return false; }
    virtual void set_user_value(std::uint32_t) {}
    virtual void set_sector0_remap(bool) {}
    virtual void set_primary_room(std::uint8_t) {}
    virtual void set_logical_room(std::uint8_t) {}
    virtual void set_boot_area_marked(std::uint8_t) {}
    virtual void set_letters_alone(std::uint8_t) {}
    virtual void set_signature(std::uint32_t) {}
    virtual void set_empty_root_slot(std::uint8_t) {}
    virtual void set_flags(std::uint32_t) {}
    virtual void set_state(std::uint8_t) {}
    virtual void set_state2(std::uint8_t) {}

    // The device path as the front hands it out: one 32-bit character per byte.
    std::u32string device_path_wide() const;

    // Links of the owning computer's disk list.
    stddisk* next = nullptr;
    stddisk* prev = nullptr;

    holder_list holders;  // ordered by first sector
    holder_list copies;   // plain copies of the free-space holders

    std::string second_text;
    std::string device_path;
    std::atomic<bool> written{false};  // set by every write, cleared by a table re-read
    // A table write failed: after the commit the model is read back from the
    // disk instead of taken as what the disk holds.
    bool tables_unsure = false;
    std::uint8_t bios_number = 0;      // 0x80 = first BIOS disk
    bool has_bios_number = false;

    // Read-speed measurement.
    std::uint32_t speed_total_ms = 0;
    std::uint64_t speed_start_ms = 0;
    std::uint64_t speed_total_sectors = 0;
    std::atomic<std::uint64_t> sectors_read{0};
    bool measuring = false;
    std::uint32_t speed = 1000;  // bytes per second until measured

    da_computer* computer = nullptr;
    std::uint32_t word172 = 0;
    std::uint32_t word173 = 0;
    bus_location location;
    std::string model_text;  // empty = none
    bool valid = false;      // opened and sized
    std::uint8_t spare = 0;
    std::uint32_t user_word = 0;
    std::uint8_t marked = 0;

    // The one gate of every write to a device or image file: a write goes
    // through only where the current action's guard found no other user
    // (da_write_guarded); without a guard nothing is written. The mount
    // manager's drives write through their own look instead.
    bool write_let_through(da_sector first, da_sector count) const;
    // The same for a raw write, made below op's remapping (a volume's):
    // never into an overlay's sector 0, whose bytes op keeps elsewhere.
    bool raw_write_let_through(da_sector first, da_sector count) const;

private:
    bool transfer(int code, da_sector first, void* buffer, da_sector count, da_sector* done,
                  io_error_answerer* answerer);

    da_value handle_ = 0;
};

class plain_disk : public stddisk {
public:
    plain_disk();
    ~plain_disk() override;

    void save_state() override { saved_state_ = state_; saved_state2_ = state2_; }
    void clear_holders() override;
    void drop_tables() override;
    void restore_state() override { state_ = saved_state_; state2_ = saved_state2_; }
    std::uint32_t user_value() const override { return user_value_; }
    const std::uint8_t* bios_parameters() const override {
        return bios_params ? bios_params->data() : nullptr;
    }
    const std::uint8_t* bios_extra() const override {
        return bios_extra_block ? bios_extra_block->data() : nullptr;
    }
    bool sector0_remapped() const override { return sector0_remapped_.load(); }
    da_sector chs_last_sector() const override { return chs_last_sector_; }
    holder* model_table() const override { return model_table_.get(); }
    boot_area_record* boot_area() override { return &boot_area_; }
    owned_holder* model_table_ref() override { return &model_table_; }
    owned_holder* real_table_ref() override { return &real_table_; }
    std::uint8_t letters_alone() const override { return boot_area_.letters_alone; }
    std::uint32_t signature() const override { return boot_area_.signature; }
    std::uint32_t flags() const override { return flags_; }
    std::uint8_t state() const override { return state_; }
    std::uint8_t state2() const override { return state2_; }
    std::uint8_t edd_used() const override { return edd_used_; }
    bool has_tables() const override { return true; }
    std::uint8_t primary_room() const override { return room_[0]; }
    std::uint8_t logical_room() const override { return room_[1]; }
    std::uint8_t boot_area_marked() const override { return boot_area_.marker_present; }
    std::uint8_t empty_root_slot() const override { return room_[2]; }
    void set_user_value(std::uint32_t value) override { user_value_ = value; }
    void set_sector0_remap(bool on) override { sector0_remapped_.store(on); }
    void set_primary_room(std::uint8_t v) override { room_[0] = v; }
    void set_logical_room(std::uint8_t v) override { room_[1] = v; }
    void set_boot_area_marked(std::uint8_t v) override { boot_area_.marker_present = v; }
    void set_letters_alone(std::uint8_t v) override { boot_area_.letters_alone = v; }
    void set_signature(std::uint32_t v) override { boot_area_.signature = v; }
    void set_empty_root_slot(std::uint8_t v) override { room_[2] = v; }
    void set_flags(std::uint32_t v) override { flags_ = v; }
    void set_state(std::uint8_t v) override { state_ = v; }
    void set_state2(std::uint8_t v) override { state2_ = v; }
    virtual void set_model_table(owned_holder root) { model_table_ = std::move(root); }
    void set_chs_last_sector(da_sector sector) { chs_last_sector_ = sector; }
    void set_edd_used(std::uint8_t v) { edd_used_ = v; }

    std::optional<std::array<std::uint8_t, 33>> bios_params;
    std::optional<std::array<std::uint8_t, 16>> bios_extra_block;
    da_sector bios_last_sector = 0;
    holder* real_table() const { return real_table_.get(); }

private:
    std::uint8_t edd_used_ = 1;
    std::uint32_t user_value_ = 0;
    // Read by every transfer, on whichever thread; a wipe switches it.
    std::atomic<bool> sector0_remapped_{false};
    std::array<std::uint8_t, 3> room_{};
    da_sector chs_last_sector_ = 0;
    owned_holder model_table_;  // the chains this disk owns
    owned_holder real_table_;
    boot_area_record boot_area_;
    std::uint8_t saved_state_ = 0xBB;
    std::uint8_t saved_state2_ = 2;
    std::uint8_t state_ = 0xBB;
    std::uint8_t state2_ = 2;
    std::uint32_t flags_ = 0;
};

// A disk of the local computer.
class local_disk : public plain_disk {
public:
    local_disk();
};

// Plain functions on disks.

// Refuses 0 and sizes that are not powers of two.
bool set_sector_size(smart_op_disk* disk, std::uint32_t size);
// Stores the geometry and recomputes the highest cylinder.
void set_geometry(smart_op_disk* disk, std::uint8_t sectors_per_track, std::uint8_t highest_head);
void recompute_cylinders(smart_op_disk* disk);
// Bytes of 32 or less separate words; runs become one space, ends are trimmed.
void set_model_text(stddisk* disk, const void* bytes, std::size_t length);
void set_location(stddisk* disk, std::uint32_t kind, std::uint32_t host, std::uint32_t bus,
                  std::uint32_t target);
da_sector chs_limit_last_sector(const stddisk* disk);
da_sector cylinder_limit(const smart_op_disk* disk);
void start_speed_measure(stddisk* disk);
bool sample_speed(stddisk* disk, bool stop);

// A zeroed buffer of `count` sectors aligned to the sector size, owned by the
// one call or table that transfers through it. Empty (null data) when the
// size is not a power of two or memory ran out.
class sector_buffer {
public:
    sector_buffer(std::uint32_t sector_size, da_sector count = 1);
    std::uint8_t* data() { return buffer_.data(); }
    const std::uint8_t* data() const { return buffer_.data(); }
    std::size_t size() const { return buffer_.size(); }
    explicit operator bool() const { return !buffer_.empty(); }

private:
    Processor::AlignedBuffer buffer_;
};

