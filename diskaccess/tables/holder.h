#pragma once
// Holders: everything a disk holds. A partition-table sector is a
// `table_holder`, a partition a `partition_holder`, a region of free space a
// plain `holder`. Tables and partitions belong to their disk's table chain
// (each table owns the holders its entries describe); free space belongs to
// the disk's holder list, which links every holder in order of first sector.
#include "diskaccess/da_types.h"
#include "diskaccess/disk.h"
#include "diskaccess/holder_chain.h"
#include "tables/table_entry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class da_computer;
class holder;
class table_holder;
class partition_holder;
class vol_handler;

// Bits of a holder's flags word.
enum : std::uint32_t {
    HOLDER_OVERLAPS = 1,        // overlaps another holder of the disk
    HOLDER_READ_FAILED = DA_HOLDER_UNREAD,  // reading the table sector failed (or was skipped);
                                            // on an unread area: its table's did
    HOLDER_NO_SIGNATURE = 4,    // the sector lacks 0xAA55
    HOLDER_WRITE_FAILED = 8,    // writing the table failed
    HOLDER_CHAIN_BROKEN = 0x10, // an extended entry points back, off the disk or into a
                                // region already met: the chain is not followed
};

constexpr std::uint8_t NO_LETTER = 0x7F;
constexpr std::uint32_t NO_NUMBER = 0xFFFF;

// What a partition of the model carries for the file-system layer; owned by
// the partition and deleted with it.
class holder_user_data {
public:
    virtual ~holder_user_data() = default;
    // A copy for a copied partition, or none.
    virtual std::unique_ptr<holder_user_data> clone() const { return nullptr; }
    // Whether the file system found on the partition is FAT12.
    virtual bool marks_fat12() const { return false; }
};

// What `remove` hands back when the caller keeps the partition's volume.
struct remove_options {
    bool keep_volume = false;  // the volume stays as it is (not locked, not dropped)
    std::uint32_t identity = 0;
    std::shared_ptr<vol_handler> volume;
    std::uint8_t letter = 0;
};

class holder {
public:
    holder(stddisk* disk, da_sector first, da_sector count, std::uint8_t entry_index,
           table_holder* parent);
    // A plain copy: first sector, count, entry index and disk; no parent.
    static owned_holder plain_copy(const holder& source);
    // A copy for `disk` under `parent`, with the source's flags.
    holder(stddisk* disk, const holder& source, table_holder* parent);
    holder(const holder&) = delete;
    holder& operator=(const holder&) = delete;
    virtual ~holder();

    virtual void hint(int) {}
    // Takes a partition out of its table (its entry cleared, its volume
    // locked and dropped unless the options keep it) and hands back the
    // ownership its table held; none for other holders, which stay.
    virtual owned_holder detach(bool mark, bool unlock, remove_options* options, bool keep_table);
    virtual std::uint32_t client_word() const { return 0; }
    virtual std::uint32_t identity() const { return 0; }
    virtual stddisk* get_disk() const { return disk; }
    virtual std::uint8_t letter_in_scheme(std::uint32_t) const { return ' '; }
    virtual std::uint32_t letter_word(std::uint32_t) const { return 0; }
    virtual std::uint8_t fixed_letter() const { return 0; }
    virtual std::uint32_t number_in_scheme(std::uint32_t scheme) const;
    virtual decoded_entry* entries() { return nullptr; }
    // Type: 0 for free space, the disk's second state byte for the root
    // table, otherwise the type of the parent's entry.
    virtual std::uint8_t type() const;
    virtual std::uint8_t client_byte() const { return 0; }
    virtual holder_user_data* user_data() const { return nullptr; }
    da_value* handle_ref();
    virtual vol_handler* volume() const { return nullptr; }
    virtual std::uint8_t letter() const { return 0; }
    virtual bool is_changed() const { return false; }
    bool is_active() const;
    virtual bool is_free_space() const { return parent == nullptr && !is_table() && !is_unread_area(); }
    // The area a table sector that could not be read describes.
    virtual bool is_unread_area() const { return false; }
    std::uint32_t hidden_state() const;
    virtual bool is_partition() const { return false; }
    bool is_primary() const { return parent && !parent_table_parent(); }
    virtual bool is_table() const { return false; }
    virtual bool is_read() const { return false; }
    virtual bool has_entry() const { return false; }
    virtual std::uint32_t lock_state() const { return 0; }
    virtual void set_active(bool) {}
    virtual void set_client_word(std::uint32_t) {}
    virtual void set_identity(std::uint32_t) {}
    virtual void take_next_letter(std::uint32_t, std::uint8_t*, std::uint32_t) {}
    virtual void set_letter_in_scheme(std::uint32_t, std::uint8_t, std::uint32_t) {}
    virtual void set_fixed_letter(std::uint8_t) {}
    virtual void set_client_byte(std::uint8_t) {}
    virtual void select(bool) {}
    virtual void set_user_data(std::unique_ptr<holder_user_data>) {}
    virtual void set_volume(std::shared_ptr<vol_handler>) {}
    virtual void set_letter_byte(std::uint8_t) {}
    void set_letter_byte_low(std::uint32_t value) { set_letter_byte(static_cast<std::uint8_t>(value)); }
    virtual void set_changed(bool) {}
    // Clears the missing-signature bit and counts the table as read.
    void accept();
    virtual void attach_volume(bool, std::shared_ptr<vol_handler>, std::uint8_t) {}
    virtual bool lock_volume(std::uint32_t, bool) { return true; }
    virtual void set_letter(std::uint8_t, bool) {}
    virtual bool unlock_volume(std::uint32_t) { return false; }
    virtual void clear_letters() {}
    virtual void set_number(std::uint32_t, std::uint32_t) {}
    virtual void take_next_number(std::uint32_t, std::uint32_t*) {}
    virtual void mark_read() {}

    // The entry of the parent table that describes this holder, or none.
    decoded_entry* parent_entry() const;
    da_sector last() const { return count ? first + count - 1 : first; }
    da_computer* computer() const { return disk ? disk->computer : nullptr; }

    holder* next = nullptr;      // holder list
    holder* prev = nullptr;
    da_sector first = 0;
    da_sector count = 0;
    std::uint8_t entry_index = 0;
    table_holder* parent = nullptr;
    stddisk* disk = nullptr;
    da_value handle_copy = 0;
    std::uint32_t cleared_word = 0;
    std::uint32_t flags = 0;
    holder* enum_next = nullptr;
    std::uint32_t walk_index = 0;
    std::uint32_t selection = 0;  // 0 no, 1 by implication, 2 by the user
    std::uint8_t marked = 0;
    bool in_list = false;         // linked into its disk's holder list
    bool in_enumeration = false;  // part of the last enumeration result

private:
    table_holder* parent_table_parent() const;
};

// Removes a partition from the model: detached from its table, released, and
// the tables of its disk checked again. Other holders are left alone.
void remove_holder(holder* h, bool mark, bool unlock, remove_options* options, bool keep_table);

// Calls fn on a table and, depth first, on every holder its chain holds.
void for_each_in_chain(holder* root, const std::function<void(holder*)>& fn);

class table_holder : public holder {
public:
    table_holder(stddisk* disk, da_sector sector, std::uint8_t entry_index, table_holder* parent);
    // A copy of another table: read byte and the four entries, each entry's
    // holder cleared; not changed.
    table_holder(stddisk* disk, const table_holder& source, table_holder* parent);
    ~table_holder() override;

    std::uint32_t number_in_scheme(std::uint32_t scheme) const override;
    decoded_entry* entries() override { return entry.data(); }
    bool is_changed() const override { return changed; }
    bool is_free_space() const override { return false; }
    bool is_table() const override { return true; }
    bool is_read() const override { return read; }
    bool has_entry() const override { return true; }
    void set_changed(bool flag) override { changed = flag; }
    void mark_read() override { read = true; }
    bool lock_volume(std::uint32_t, bool) override { return true; }

    // Depth below the root table (0 = the MBR).
    int level() const;

    bool read = false;
    bool changed = false;
    std::array<decoded_entry, 4> entry{};
    // The entries and signature as the sector held them when it was last
    // read or written here; what a second read is compared with.
    static constexpr std::size_t kDiskBytesOffset = 446;
    std::array<std::uint8_t, 66> disk_bytes{};
    bool on_disk = false;
    // The sector failed when it was read and the user had it skipped: its
    // entries are zeros, not what the disk holds.
    bool read_skipped = false;
};

// True for a table whose sector could not be read (or was skipped at the
// user's answer): its entries are not what the disk holds.
inline bool table_unread(const holder* h) { return h && h->is_table() && (h->flags & HOLDER_READ_FAILED); }

// What lies behind a table sector that could not be read: the partitions
// there are unknown, so it is neither free space nor a partition. Owned by
// the holder list, like free space; it carries its table's read failure.
class unread_area_holder : public holder {
public:
    unread_area_holder(stddisk* disk, da_sector first, da_sector count, da_sector table_sector)
        : holder(disk, first, count, 0, nullptr), table_sector(table_sector) {
        flags = HOLDER_READ_FAILED;
    }
    bool is_free_space() const override { return false; }
    bool is_unread_area() const override { return true; }

    da_sector table_sector;
};

class partition_holder : public holder {
public:
    partition_holder(stddisk* disk, da_sector first, da_sector count, std::uint8_t entry_index,
                     table_holder* parent, std::uint32_t identity);
    // A copy for `disk`: the identity, volume and letter come along when the
    // source lies on the same disk; otherwise a new even identity.
    partition_holder(stddisk* disk, const partition_holder& source, table_holder* parent);
    ~partition_holder() override;

    owned_holder detach(bool mark, bool unlock, remove_options* options, bool keep_table) override;
    std::uint32_t client_word() const override { return client_word_; }
    std::uint32_t identity() const override { return identity_; }
    std::uint8_t letter_in_scheme(std::uint32_t scheme) const override;
    std::uint32_t letter_word(std::uint32_t scheme) const override;
    std::uint8_t fixed_letter() const override { return fixed_letter_; }
    std::uint32_t number_in_scheme(std::uint32_t scheme) const override;
    std::uint8_t client_byte() const override { return client_byte_; }
    holder_user_data* user_data() const override { return user_data_.get(); }
    vol_handler* volume() const override { return volume_.get(); }
    std::shared_ptr<vol_handler> shared_volume() const { return volume_; }
    std::uint8_t letter() const override { return letter_; }
    bool is_free_space() const override { return false; }
    bool is_partition() const override { return true; }
    bool has_entry() const override { return true; }
    std::uint32_t lock_state() const override;
    void set_active(bool mark) override;
    void set_client_word(std::uint32_t value) override { client_word_ = value; }
    void set_identity(std::uint32_t value) override { identity_ = value; }
    void take_next_letter(std::uint32_t scheme, std::uint8_t* counter, std::uint32_t word) override;
    void set_letter_in_scheme(std::uint32_t scheme, std::uint8_t letter, std::uint32_t word) override;
    void set_fixed_letter(std::uint8_t value) override { fixed_letter_ = value; }
    void set_client_byte(std::uint8_t value) override { client_byte_ = value; }
    void select(bool flag) override;
    void set_user_data(std::unique_ptr<holder_user_data> data) override { user_data_ = std::move(data); }
    void set_volume(std::shared_ptr<vol_handler> volume) override { volume_ = std::move(volume); }
    void set_letter_byte(std::uint8_t value) override { letter_ = value; }
    void attach_volume(bool tell, std::shared_ptr<vol_handler> volume, std::uint8_t letter) override;
    bool lock_volume(std::uint32_t flags, bool quiet) override;
    void set_letter(std::uint8_t letter, bool apply) override;
    bool unlock_volume(std::uint32_t flags) override;
    void clear_letters() override;
    void set_number(std::uint32_t scheme, std::uint32_t value) override;
    void take_next_number(std::uint32_t scheme, std::uint32_t* counters) override;

private:
    std::array<std::uint8_t, 8> letters_{};
    std::array<std::uint32_t, 8> letter_words_{};
    std::array<std::uint32_t, 3> numbers_{};
    std::uint32_t client_word_ = 0;
    std::uint32_t identity_ = 0;
    std::uint8_t fixed_letter_ = 0;
    std::uint8_t client_byte_ = 0;
    std::unique_ptr<holder_user_data> user_data_;
    std::shared_ptr<vol_handler> volume_;
    std::uint8_t letter_ = 0;
};

// Makes sure disks know how to release holders.
void install_holder_release();
