#include "tables/table_reread.h"

#include "tables/holder.h"
#include "tables/table_entry.h"
#include "tables/table_walker.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

// One table sector of a chain as the disk held it.
struct table_print {
    da_sector sector = 0;
    std::uint32_t failed = 0;  // read failed, or the link to it not followed
    std::array<std::uint8_t, 66> bytes{};
    bool operator==(const table_print&) const = default;
};

constexpr std::uint32_t kPrintFailures = HOLDER_READ_FAILED | HOLDER_CHAIN_BROKEN;

std::vector<table_print> chain_prints(holder* root) {
    std::vector<table_print> prints;
    for_each_in_chain(root, [&](holder* h) {
        if (!h->is_table())
            return;
        auto* t = static_cast<table_holder*>(h);
        std::uint32_t failed = t->flags & kPrintFailures;
        // A sector the user had skipped was not read: it is as unreadable
        // as one whose read failed, and its zeros are not the disk's.
        if (t->on_disk && t->read_skipped)
            failed |= HOLDER_READ_FAILED;
        if (!t->on_disk && !failed)
            return;
        table_print print;
        print.sector = t->first;
        print.failed = failed;
        if (t->on_disk && !(failed & HOLDER_READ_FAILED))
            print.bytes = t->disk_bytes;
        prints.push_back(print);
    });
    return prints;
}

// A read of the master boot record fills in the disk's own record of it
// (boot area, signature, overlay state); a second read leaves the disk as
// the model knows it.
class disk_record_keeper {
public:
    explicit disk_record_keeper(stddisk* disk)
        : disk_(disk), state_(disk->state()), remapped_(disk->sector0_remapped()) {
        if (const boot_area_record* area = disk->boot_area())
            area_ = *area;
    }
    ~disk_record_keeper() {
        if (boot_area_record* area = disk_->boot_area(); area && area_)
            *area = *area_;
        disk_->set_state(state_);
        disk_->set_sector0_remap(remapped_);
    }
    disk_record_keeper(const disk_record_keeper&) = delete;
    disk_record_keeper& operator=(const disk_record_keeper&) = delete;

private:
    stddisk* disk_;
    std::optional<boot_area_record> area_;
    std::uint8_t state_;
    bool remapped_;
};

bool read_from_disk(const holder* root) {
    if (!root || !root->is_table())
        return false;
    const auto* t = static_cast<const table_holder*>(root);
    return t->on_disk || (t->flags & kPrintFailures) != 0;
}

}  // namespace

bool same_tables_on_disk(holder* a, holder* b) { return chain_prints(a) == chain_prints(b); }

da_tables_state da_reread_tables(stddisk* disk) {
    owned_holder* model = disk ? disk->model_table_ref() : nullptr;
    if (!model)
        return DA_TABLES_SAME;
    owned_holder* real = disk->real_table_ref();
    const bool remapped = disk->sector0_remapped();
    std::vector<table_print> now;
    bool remapped_now = remapped;
    {
        disk_record_keeper keep(disk);
        // An overlay's sector 0 is read again too: a plain table that
        // another program wrote over it ends the overlay, and the disk's
        // tables are then those of the real sector 0.
        if (disk->state() == 0) {
            disk->set_state(0xBB);
            disk->set_sector0_remap(false);
        }
        // Nothing is asked: a sector that fails now is compared as such.
        quiet_table_reads quiet;
        owned_holder fresh;
        // Read only: no holder list, no identities, nothing written.
        (void)ptable_walk(disk, WALK_EXISTING | WALK_NO_IDENTITY, &fresh);
        now = chain_prints(fresh.get());
        remapped_now = disk->sector0_remapped();
    }
    // The tables as read before, or as this program wrote them since (the
    // model of a run that is writing). A sector that could not be read
    // then and still cannot is no change.
    if (remapped_now == remapped &&
        ((real && now == chain_prints(real->get())) || now == chain_prints(model->get())))
        return DA_TABLES_SAME;
    for (const table_print& print : now)
        if (print.failed & HOLDER_READ_FAILED)
            return DA_TABLES_UNREADABLE;
    // A model not read from this disk (another disk's layout copied onto
    // it) is written whatever the disk held: it replaces the layout whole.
    if (!read_from_disk(model->get()))
        return DA_TABLES_SAME;
    return DA_TABLES_CHANGED;
}
