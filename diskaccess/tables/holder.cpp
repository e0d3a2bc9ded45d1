/*
 * Carries the life cycle of the table tree: building and copying holders, reading their state
 * through the parent's entries, and giving partitions numbers, letters, a volume and a selection
 * state. Ownership runs downward through an entry's target, while parent and disk are plain back
 * pointers, so detach moves ownership out before remove_holder releases the partition. Removal,
 * activation and selection end in recheck_tables, which has to run on the finished state. Building
 * a holder also makes sure the release and table-check hooks are installed.
 */
#include "tables/holder.h"

#include "disk/chs.h"
#include "disk/in_use_question.h"
#include "disk/computer.h"
#include "diskaccess/hooks.h"
#include "tables/holder_enumeration.h"
#include "tables/holder_list.h"
#include "tables/pattern_search.h"
#include "tables/table_check.h"
#include "tables/table_reread.h"
#include "disk/volume.h"
#include "tables/volume_lock.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <limits>

namespace {

void list_release(holder_list& list) { holder_list_clear(list); }
void chain_release(holder* root) { release_table_chain(root); }
std::uint32_t tables_check(stddisk* disk) { return da_reread_tables(disk); }

}  // namespace

void for_each_in_chain(holder* root, const std::function<void(holder*)>& fn) {
    if (!root)
        return;
    // The entries are read after fn returns, so fn must not delete the holder it is given.
    fn(root);
    if (decoded_entry* e = root->entries())
        for (int i = 0; i < 4; ++i)
            if (e[i].target)
                for_each_in_chain(e[i].target.get(), fn);
}

// --- holder ------------------------------------------------------------------------

void install_holder_release() {
    // What a holder describes is written only while the disk holds the
    // tables it was read from: the in-use question reads them through this.
    static const bool installed =
        (da_set_holder_release(list_release, chain_release), da_set_tables_check(tables_check), true);
    (void)installed;
}

holder::holder(stddisk* d, da_sector f, da_sector c, std::uint8_t index, table_holder* p)
    : first(f), count(c), entry_index(index), parent(p), disk(d) {
    install_holder_release();
}

holder::holder(stddisk* d, const holder& source, table_holder* p)
    : first(source.first), count(source.count), entry_index(source.entry_index), parent(p),
      disk(d), flags(source.flags) {
    install_holder_release();
}

owned_holder holder::plain_copy(const holder& source) {
    return owned_holder(new holder(source.disk, source.first, source.count, source.entry_index, nullptr));
}

holder::~holder() {
    // A holder still linked leaves its disk's list here, since the neighbours would otherwise
    // point at freed memory.
    if (in_list && disk)
        holder_list_unlink(disk, this);
    if (in_enumeration)
        free_holder_enumeration();
}

owned_holder holder::detach(bool, bool, remove_options*, bool) { return nullptr; }

void remove_holder(holder* h, bool mark, bool unlock, remove_options* options, bool keep_table) {
    if (!h)
        return;
    // Both are saved now because h is gone after the reset, yet the recheck has to run once the
    // partition has left the model.
    stddisk* d = h->disk;
    da_computer* comp = h->computer();
    owned_holder gone = h->detach(mark, unlock, options, keep_table);
    if (!gone)
        return;
    gone.reset();
    recheck_tables(comp, d);
}

std::uint32_t holder::number_in_scheme(std::uint32_t) const { return 0; }

std::uint8_t holder::type() const {
    if (is_table() && !parent)
        return disk ? disk->state2() : 0;
    if (decoded_entry* e = parent_entry())
        return e->type();
    return 0;
}

// Refreshes the copy on each call, so the pointer shows the disk's handle as of the latest call,
// and writing through it does not reach the disk.
da_value* holder::handle_ref() {
    handle_copy = disk ? disk->handle() : 0;
    return &handle_copy;
}

bool holder::is_active() const {
    if (!is_primary())
        return false;
    return (parent_entry()->boot() & 0x80) != 0;
}

std::uint32_t holder::hidden_state() const {
    decoded_entry* e = parent_entry();
    return e ? e->hidden : 0;
}

decoded_entry* holder::parent_entry() const {
    if (!parent || entry_index > 3)
        return nullptr;
    return &parent->entry[entry_index];
}

table_holder* holder::parent_table_parent() const { return parent ? parent->parent : nullptr; }

void holder::accept() {
    flags &= ~HOLDER_NO_SIGNATURE;
    // Comes before the recheck, so that the table already counts as read when it runs.
    mark_read();
    recheck_tables(computer(), disk);
}

// --- table_holder ----------------------------------------------------------------------

table_holder::table_holder(stddisk* d, da_sector sector, std::uint8_t index, table_holder* p)
    : holder(d, sector, 1, index, p) {}

table_holder::table_holder(stddisk* d, const table_holder& source, table_holder* p)
    : holder(d, source, p), read(source.read) {
    // What a sector held is known of its own disk only.
    if (d == source.disk) {
        disk_bytes = source.disk_bytes;
        on_disk = source.on_disk;
        read_skipped = source.read_skipped;
    }
    // Only the raw bytes and hidden state are copied; a target is owned by the source table, so
    // the copy starts without children.
    for (int i = 0; i < 4; ++i) {
        entry[i].raw = source.entry[i].raw;
        entry[i].hidden = source.entry[i].hidden;
    }
}

table_holder::~table_holder() {
    // Children go while this table is still whole, since their parent pointers name it.
    for (decoded_entry& e : entry)
        e.target.reset();
}

std::uint32_t table_holder::number_in_scheme(std::uint32_t scheme) const {
    // Only primaries have a number here, and only in scheme 0: entry index 2 of the root table
    // gives 3.
    return scheme == 0 && is_primary() ? entry_index + 1u : 0u;
}

int table_holder::level() const {
    int depth = 0;
    for (const table_holder* t = parent; t; t = t->parent)
        ++depth;
    return depth;
}

// --- partition_holder ----------------------------------------------------------------------

partition_holder::partition_holder(stddisk* d, da_sector f, da_sector c, std::uint8_t index,
                                   table_holder* p, std::uint32_t id)
    : holder(d, f, c, index, p), identity_(id) {
    clear_letters();
}

partition_holder::partition_holder(stddisk* d, const partition_holder& source, table_holder* p)
    : holder(d, source, p), client_word_(source.client_word_),
      fixed_letter_(source.fixed_letter_), client_byte_(source.client_byte_) {
    clear_letters();
    if (source.user_data_)
        user_data_ = source.user_data_->clone();
    if (d == source.disk) {
        identity_ = source.identity_;
        volume_ = source.volume_;
        letter_ = source.letter_;
    } else {
        identity_ = next_even_identity();
    }
}

partition_holder::~partition_holder() = default;

std::uint8_t partition_holder::letter_in_scheme(std::uint32_t scheme) const {
    return scheme < 8 ? letters_[scheme] : NO_LETTER;
}

std::uint32_t partition_holder::letter_word(std::uint32_t scheme) const {
    return scheme < 8 ? letter_words_[scheme] : 0;
}

std::uint32_t partition_holder::number_in_scheme(std::uint32_t scheme) const {
    return scheme < 3 ? numbers_[scheme] : 0;
}

std::uint32_t partition_holder::lock_state() const {
    return volume_ ? volume_->lock_state : 2;
}

void partition_holder::set_active(bool mark) {
    if (!is_primary())
        return;
    // All four boot bytes are rewritten, so this entry ends up as the only active one. The mark
    // argument decides just whether the table counts as changed.
    for (int i = 0; i < 4; ++i)
        parent->entry[i].raw[0] = i == entry_index ? 0x80 : 0x00;
    if (mark)
        parent->changed = true;
    recheck_tables(computer(), disk);
}

void partition_holder::take_next_letter(std::uint32_t scheme, std::uint8_t* counter,
                                        std::uint32_t word) {
    std::uint8_t letter = NO_LETTER;
    // The counter stops one past 'Z': at 'Z' the partition gets Z, and the next one gets NO_LETTER
    // with the counter unmoved.
    if (*counter <= 'Z')
        letter = (*counter)++;
    set_letter_in_scheme(scheme, letter, word);
}

void partition_holder::set_letter_in_scheme(std::uint32_t scheme, std::uint8_t letter,
                                            std::uint32_t word) {
    if (scheme >= 8)
        return;
    letters_[scheme] = letter;
    letter_words_[scheme] = word;
}

void partition_holder::clear_letters() {
    letters_.fill(NO_LETTER);
    letter_words_.fill(0);
    numbers_.fill(NO_NUMBER);
}

void partition_holder::set_number(std::uint32_t scheme, std::uint32_t value) {
    if (scheme < 3)
        numbers_[scheme] = value;
}

void partition_holder::take_next_number(std::uint32_t scheme, std::uint32_t* counters) {
    if (scheme >= 3)
        return;
    numbers_[scheme] = counters[scheme]++;
}

void partition_holder::select(bool flag) {
    if (!disk || !parent)
        return;
    da_computer* comp = computer();
    const std::uint32_t old = selection;
    const std::uint32_t state = flag ? 2 : 0;
    // The letter's bit flips only when the selection passes between zero and nonzero, so repeating
    // a call with the same flag does not flip it back. For 'E' the bit is 1 << 2.
    if ((old == 0) != (state == 0) && comp && letter_ >= 'C' && letter_ <= 'Z')
        comp->free_letters ^= 1u << (letter_ - 'C');
    selection = state;
    holder* root = disk->model_table();
    // Implied marks cannot be taken back one by one, since another chosen partition may support
    // them. They are all cleared, and selecting the remaining chosen partitions again rebuilds
    // them; their state stays 2 throughout, so no letter bit flips.
    if (!flag) {
        std::vector<holder*> chosen;
        for_each_in_chain(root, [&](holder* h) {
            if (h->selection == 1)
                h->selection = 0;
            else if (h->selection == 2)
                chosen.push_back(h);
        });
        for (holder* h : chosen)
            h->select(true);  // rebuilds the implied states
    } else {
        // Climbs from the partition's table and marks each table as implied until one still holds
        // too much that is unselected. The loop ends before the root, and also at a table that is
        // already selected.
        for (table_holder* t = parent; t && t->parent && t->selection == 0; t = t->parent) {
            int partitions = 0;
            int others = 0;
            for (decoded_entry& e : t->entry) {
                if (!e.target || e.target->selection != 0)
                    continue;
                if (e.target->is_partition())
                    ++partitions;
                else
                    ++others;
            }
            // One unselected child that is not a partition is tolerated, such as the next table of
            // a chain; an unselected partition or a second such child ends the climb.
            if (partitions > 0 || others > 1)
                break;
            t->selection = 1;
        }
    }
    recheck_tables(comp, nullptr);
}

void partition_holder::attach_volume(bool tell, std::shared_ptr<vol_handler> volume,
                                     std::uint8_t letter) {
    if (!volume) {
        da_computer* comp = computer();
        vol_handler* made = comp ? comp->new_volume() : nullptr;
        // With no computer or no new volume, the current volume and letter stay as they were.
        if (!made)
            return;
        volume.reset(made);
        if (disk)
            volume->attach_to_disk(disk, first);
    }
    volume_ = std::move(volume);
    letter_ = letter;
    if (tell) {
        volume_->bind_partition(this);
        da_call_letters_changed_hook(0);
    }
}

bool partition_holder::lock_volume(std::uint32_t flags, bool quiet) {
    // Having no volume to lock counts as success, whereas unlock_volume reports false in the same
    // case.
    if (!volume_)
        return true;
    return da_lock_volume(volume_.get(), flags, identity_, quiet);
}

bool partition_holder::unlock_volume(std::uint32_t flags) {
    if (!volume_)
        return false;
    da_unlock_volume(volume_.get(), flags);
    return true;
}

void partition_holder::set_letter(std::uint8_t letter, bool apply) {
    if (!volume_)
        return;
    // Anything outside C to Z means no letter: 'B' becomes 0, and the call then ends early if the
    // partition already had none.
    if (letter < 'C' || letter > 'Z')
        letter = 0;
    if (letter == letter_)
        return;
    letter_ = letter;
    da_computer* comp = computer();
    recheck_tables(comp, nullptr);
    bool changed = false;
    if (apply && volume_->is_real_volume())
        volume_->apply_letter(static_cast<char>(letter), &changed);
    if (changed && comp)
        comp->letters_applied = 1;
    da_call_letters_changed_hook(0);
}

owned_holder partition_holder::detach(bool mark, bool unlock, remove_options* options, bool keep_table) {
    // Runs while parent and the table entry still name this partition; both links are cut below.
    if (mark || keep_table)
        da_clear_boot_area_refs(this, keep_table);
    // Holds the ownership taken from the entry, so that clearing the entry cannot delete this
    // object in the middle of its own method.
    owned_holder self;
    if (decoded_entry* e = parent_entry()) {
        assert(e->target.get() == this);
        if (e->target.get() == this)
            self = std::move(e->target);
        else
            (void)e->target.release();  // an entry that names another holder only forgets it
        e->clear();
        if (mark)
            parent->changed = true;
    }
    parent = nullptr;
    const bool keep_volume = options && options->keep_volume;
    // The volume is locked and dropped before options takes the pointer, because volume_ is empty
    // after that move.
    if ((mark || unlock) && volume_ && !keep_volume) {
        da_lock_volume(volume_.get(), LOCK_DISMOUNT, identity_, true);
        volume_->drop_state();
    }
    if (options) {
        options->identity = identity_;
        options->volume = std::move(volume_);
        options->letter = letter_;
    }
    if (!self) {
        // Not in a table: a disk's root, or held by nothing at all.
        for (owned_holder* root : {disk ? disk->model_table_ref() : nullptr, disk ? disk->real_table_ref() : nullptr})
            if (root && root->get() == this)
                self = std::move(*root);
        // With no owner found, the result takes over the object itself, so it must have been
        // created with new.
        if (!self)
            self.reset(this);
    }
    return self;
}

bool da_partition_extent(const holder* partition, partition_extent* out) {
    if (!partition || !out)
        return false;
    out->disk = partition->disk;
    out->first = partition->first;
    out->count = partition->count;
    const std::uint8_t letter = partition->letter();
    // Letters outside C to Z are reported as 0, so a caller has a single value to test for no
    // letter.
    out->letter = letter >= 'C' && letter <= 'Z' ? letter : 0;
    return true;
}
