#include "tables/holder.h"

#include "disk/chs.h"
#include "disk/computer.h"
#include "diskaccess/hooks.h"
#include "tables/partition_table.h"
#include "tables/pattern_search.h"
#include "tables/table_check.h"
#include "disk/volume.h"
#include "tables/volume_lock.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "runtime/le_bytes.h"

namespace {

std::uint32_t even_counter = 218;  // the first even identity is 220
std::uint32_t odd_counter = 217;   // the first odd identity is 219

holder_enumeration enumeration;
holder_filter filter_record;
bool filter_set = false;


void list_release(holder_list& list) { holder_list_clear(list); }
void chain_release(holder* root) { release_table_chain(root); }

void forget_enumeration() {
    for (holder* h = enumeration.first; h; h = h->enum_next)
        h->in_enumeration = false;
    enumeration = holder_enumeration{};
}

}  // namespace

void for_each_in_chain(holder* root, const std::function<void(holder*)>& fn) {
    if (!root)
        return;
    fn(root);
    if (decoded_entry* e = root->entries())
        for (int i = 0; i < 4; ++i)
            if (e[i].target)
                for_each_in_chain(e[i].target, fn);
}

// --- decoded entries ---------------------------------------------------------------

std::uint32_t decoded_entry::start() const { return Processor::Get32(raw.data() + 8); }
std::uint32_t decoded_entry::count() const { return Processor::Get32(raw.data() + 12); }
void decoded_entry::set_start(std::uint32_t value) { Processor::Put32(raw.data() + 8, value); }
void decoded_entry::set_count(std::uint32_t value) { Processor::Put32(raw.data() + 12, value); }

// --- identities ----------------------------------------------------------------------

std::uint32_t next_odd_identity() { return odd_counter += 2; }
std::uint32_t next_even_identity() { return even_counter += 2; }
std::uint32_t saved_even_identity() { return even_counter; }
void restore_even_identity(std::uint32_t value) { even_counter = value; }

// --- holder ------------------------------------------------------------------------

void install_holder_release() {
    static const bool installed = (da_set_holder_release(list_release, chain_release), true);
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

holder* holder::plain_copy(const holder& source) {
    return new holder(source.disk, source.first, source.count, source.entry_index, nullptr);
}

holder::~holder() {
    if (in_list && disk)
        holder_list_unlink(disk, this);
    if (in_enumeration)
        forget_enumeration();
}

void holder::remove(bool, bool, remove_options*, bool) {}

std::uint32_t holder::number_in_scheme(std::uint32_t) const { return 0; }

std::uint8_t holder::type() const {
    if (is_table() && !parent)
        return disk ? disk->state2() : 0;
    if (decoded_entry* e = parent_entry())
        return e->type();
    return 0;
}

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
    mark_read();
    recheck_tables(computer(), disk);
}

// --- table_holder ----------------------------------------------------------------------

table_holder::table_holder(stddisk* d, da_sector sector, std::uint8_t index, table_holder* p)
    : holder(d, sector, 1, index, p) {}

table_holder::table_holder(stddisk* d, const table_holder& source, table_holder* p)
    : holder(d, source, p), read(source.read), entry(source.entry) {
    for (decoded_entry& e : entry)
        e.target = nullptr;
}

table_holder::~table_holder() {
    for (decoded_entry& e : entry) {
        holder* target = e.target;
        e.target = nullptr;
        delete target;
    }
}

std::uint32_t table_holder::number_in_scheme(std::uint32_t scheme) const {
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
    for (int i = 0; i < 4; ++i)
        parent->entry[i].raw[0] = i == entry_index ? 0x80 : 0x00;
    if (mark)
        parent->changed = true;
    recheck_tables(computer(), disk);
}

void partition_holder::take_next_letter(std::uint32_t scheme, std::uint8_t* counter,
                                        std::uint32_t word) {
    std::uint8_t letter = NO_LETTER;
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
    if ((old == 0) != (state == 0) && comp && letter_ >= 'C' && letter_ <= 'Z')
        comp->free_letters ^= 1u << (letter_ - 'C');
    selection = state;
    holder* root = disk->model_table();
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

void partition_holder::remove(bool mark, bool unlock, remove_options* options, bool keep_table) {
    stddisk* d = disk;
    da_computer* comp = computer();
    if (mark || keep_table)
        da_clear_boot_area_refs(this, keep_table);
    if (decoded_entry* e = parent_entry()) {
        e->clear();
        if (mark)
            parent->changed = true;
    }
    parent = nullptr;
    const bool keep_volume = options && options->keep_volume;
    if ((mark || unlock) && volume_ && !keep_volume) {
        da_lock_volume(volume_.get(), LOCK_DISMOUNT, identity_, true);
        volume_->drop_state();
    }
    if (options) {
        options->identity = identity_;
        options->volume = std::move(volume_);
        options->letter = letter_;
    }
    delete this;
    recheck_tables(comp, d);
}

// --- the holder list ----------------------------------------------------------------------

void holder_list_insert(stddisk* disk, holder* h) {
    if (!disk || !h || h->in_list)
        return;
    holder_list& list = disk->holders;
    holder* after = list.last;
    while (after && after->first > h->first)
        after = after->prev;
    h->prev = after;
    h->next = after ? after->next : list.first;
    if (h->next)
        h->next->prev = h;
    else
        list.last = h;
    if (after)
        after->next = h;
    else
        list.first = h;
    h->in_list = true;
}

void holder_list_unlink(stddisk* disk, holder* h) {
    if (!disk || !h || !h->in_list)
        return;
    holder_list& list = disk->holders;
    (h->prev ? h->prev->next : list.first) = h->next;
    (h->next ? h->next->prev : list.last) = h->prev;
    h->next = h->prev = nullptr;
    h->in_list = false;
}

void holder_list_clear(holder_list& list) {
    holder* h = list.first;
    list = holder_list{};
    while (h) {
        holder* next = h->next;
        h->next = h->prev = nullptr;
        h->in_list = false;
        if (!h->parent && !h->is_table() && !h->is_partition())
            delete h;  // free space belongs to the list
        h = next;
    }
}

void release_table_chain(holder* root) {
    if (root && root->in_list && root->disk)
        holder_list_unlink(root->disk, root);
    delete root;
}

namespace {
holder* copy_subtree(stddisk* disk, const holder* source, table_holder* parent) {
    if (source->is_table()) {
        const auto* t = static_cast<const table_holder*>(source);
        auto* copy = new table_holder(disk, *t, parent);
        for (int i = 0; i < 4; ++i)
            if (t->entry[i].target)
                copy->entry[i].target = copy_subtree(disk, t->entry[i].target, copy);
        return copy;
    }
    if (source->is_partition())
        return new partition_holder(disk, *static_cast<const partition_holder*>(source), parent);
    return new holder(disk, *source, parent);
}
}  // namespace

table_holder* copy_table_chain(stddisk* disk, const table_holder* root) {
    if (!root)
        return nullptr;
    return static_cast<table_holder*>(copy_subtree(disk, root, nullptr));
}

// --- lookups -------------------------------------------------------------------------------

bool overlaps(da_sector a_first, da_sector a_count, da_sector b_first, da_sector b_count) {
    const da_sector top = std::numeric_limits<da_sector>::max();
    const da_sector a_end = a_count == 0 ? a_first : (a_first + a_count - 1 < a_first ? top : a_first + a_count - 1);
    const da_sector b_end = b_count == 0 ? b_first : (b_first + b_count - 1 < b_first ? top : b_first + b_count - 1);
    return !(a_end < b_first || b_end < a_first);
}

namespace {
template <typename Fn>
holder* find_in_lists(da_computer* only, Fn&& match) {
    for (da_computer* c = da_computers().first; c; c = c->next) {
        if (only && c != only)
            continue;
        for (stddisk* d = c->disks.first; d; d = d->next)
            for (holder* h = d->holders.first; h; h = h->next)
                if (match(h))
                    return h;
    }
    return nullptr;
}
}  // namespace

holder* da_next_partition(holder* h, da_computer* computer) {
    if (h && h->next)
        return h->next;
    stddisk* d = h ? h->disk : nullptr;
    for (;;) {
        d = da_next_disk(d);
        if (!d)
            return nullptr;
        if (computer && d->computer != computer)
            continue;
        if (d->holders.first)
            return d->holders.first;
    }
}

holder* da_find_partition(da_value handle) {
    return find_in_lists(nullptr, [handle](holder* h) { return reinterpret_cast<da_value>(h) == handle; });
}

holder* da_find_holder_identity(std::uint32_t identity) {
    return find_in_lists(nullptr, [identity](holder* h) { return h->identity() == identity; });
}

holder* da_find_holder_by_letter(da_computer* computer, std::uint8_t letter, std::uint32_t scheme) {
    return find_in_lists(computer, [&](holder* h) {
        return h->is_partition() && h->letter_in_scheme(scheme) == letter;
    });
}

holder* da_find_partition_number(stddisk* disk, std::uint32_t number, std::uint32_t scheme) {
    if (!disk || number == 0)
        return nullptr;
    for (holder* h = disk->holders.first; h; h = h->next)
        if (h->number_in_scheme(scheme) == number)
            return h;
    return nullptr;
}

holder* da_computer_holder_by_id(da_computer* computer, const char16_t* text) {
    if (!computer || !text)
        return nullptr;
    if (holder* h = computer->holder_by_letter(text))
        return h;
    // The computers do not know the partitions: look here.
    char16_t c = text[0];
    if (c >= u'a' && c <= u'z')
        c = static_cast<char16_t>(c - u'a' + u'A');
    if (c < u'C' || c > u'Z' || text[1] != u':')
        return nullptr;
    holder* found = nullptr;
    for (stddisk* d = computer->disks.first; d && !found; d = d->next) {
        if (!d->valid)
            continue;
        ptable_walker w;
        ptable_walker_init(&w, d, WALK_EXISTING, nullptr);
        do {
            if (ptable_walker_visit(&w))
                break;
            holder* h = ptable_walker_holder(&w);
            if (h && h->is_partition() && h->letter() == c && h->volume()) {
                found = h;
                break;
            }
        } while (ptable_walker_next(&w));
    }
    return found;
}

holder* da_find_holder_at(stddisk* disk, da_sector first, da_sector count) {
    if (!disk)
        return nullptr;
    for (holder* h = disk->holders.first; h; h = h->next)
        if (overlaps(h->first, h->count, first, count))
            return h;
    return nullptr;
}

holder* da_find_holder_at(da_value disk_handle, da_sector first, da_sector count) {
    return da_find_holder_at(da_find_disk(disk_handle), first, count);
}

holder* da_find_holder_at(const holder* other) {
    return other ? da_find_holder_at(other->disk, other->first, other->count) : nullptr;
}

holder* da_find_real_holder_identity(std::uint32_t identity) {
    holder* found = nullptr;
    for (da_computer* c = da_computers().first; c && !found; c = c->next)
        for (stddisk* d = c->disks.first; d && !found; d = d->next)
            if (holder** real = d->real_table_ref())
                for_each_in_chain(*real, [&](holder* h) {
                    if (!found && h->identity() == identity)
                        found = h;
                });
    return found;
}

std::string holder_label_text(const holder* h) {
    vol_handler* v = h ? h->volume() : nullptr;
    return v ? v->label_text() : std::string{};
}

// --- extents ----------------------------------------------------------------------------------

std::vector<sector_extent> free_extents(stddisk* disk) {
    std::vector<sector_extent> gaps;
    if (!disk)
        return gaps;
    da_sector next_free = 0;
    for (holder* h = disk->holders.first; h; h = h->next) {
        if (!h->is_partition() || h->count == 0)
            continue;
        if (h->first > next_free)
            gaps.push_back({next_free, h->first - next_free});
        next_free = std::max(next_free, h->first + h->count);
    }
    if (next_free <= disk->last_sector)
        gaps.push_back({next_free, disk->last_sector - next_free + 1});
    return gaps;
}

std::vector<sector_extent> table_extents(stddisk* disk) {
    std::vector<sector_extent> list;
    holder** real = disk ? disk->real_table_ref() : nullptr;
    if (!real || !*real)
        return list;
    const da_sector track = disk->sectors_per_track ? disk->sectors_per_track : 1;
    list.push_back({0, track});
    for_each_in_chain(*real, [&](holder* h) {
        if (h->is_table() && h->parent && h->first >= track)
            list.push_back({h->first, 1});
    });
    return list;
}

da_sector extent_total(const std::vector<sector_extent>& extents) {
    da_sector total = 0;
    for (const sector_extent& e : extents)
        total += e.count;
    return total;
}

// --- marks and selection ----------------------------------------------------------------------

void clear_marks() {
    for (da_computer* c = da_computers().first; c; c = c->next)
        for (stddisk* d = c->disks.first; d; d = d->next) {
            d->marked = 0;
            for (holder* h = d->holders.first; h; h = h->next)
                if (h->is_partition())
                    h->marked = 0;
            if (holder** real = d->real_table_ref())
                for_each_in_chain(*real, [](holder* h) { h->marked = 0; });
            for_each_in_chain(d->model_table(), [](holder* h) { h->marked = 0; });
        }
}

void clear_selection(da_computer* computer) {
    if (!computer)
        return;
    bool any = false;
    for (stddisk* d = computer->disks.first; d; d = d->next) {
        if (!d->valid)
            continue;
        for_each_in_chain(d->model_table(), [&](holder* h) {
            if (h->selection == 0)
                return;
            if (h->selection == 2 && h->is_partition()) {
                const std::uint8_t l = h->letter();
                if (l >= 'C' && l <= 'Z')
                    computer->free_letters ^= 1u << (l - 'C');
            }
            h->selection = 0;
            any = true;
        });
    }
    if (any)
        recheck_tables(computer, nullptr);
}

// --- enumeration ------------------------------------------------------------------------------

void da_set_holder_filter(const holder_filter* f) {
    if (f) {
        filter_record = *f;
        filter_set = true;
        enumerate_holders();
    } else {
        filter_set = false;
        forget_enumeration();
    }
}

const holder_filter* da_holder_filter() { return filter_set ? &filter_record : nullptr; }

const holder_enumeration& holder_enumeration_result() { return enumeration; }

void free_holder_enumeration() { forget_enumeration(); }

const holder_enumeration& enumerate_holders() {
    forget_enumeration();
    if (!filter_set)
        return enumeration;
    const holder_filter& f = filter_record;
    std::vector<holder*> chosen;
    for (da_computer* c = da_computers().first; c; c = c->next) {
        if (f.computer_id && c->id != f.computer_id)
            continue;
        for (stddisk* d = c->disks.first; d; d = d->next) {
            if (f.disk_handle && d->handle() != f.disk_handle)
                continue;
            std::vector<holder*> own;
            for (holder* h = d->holders.first; h; h = h->next) {
                if (h->is_table() && !f.include_logical_tables && h->flags == 0 &&
                    !(h->parent && !h->parent->parent))
                    continue;
                if (h->is_free_space() && f.exclude_free_space)
                    continue;
                own.push_back(h);
            }
            auto kind = [](const holder* h) { return h->is_partition() ? 0 : h->is_table() ? 1 : 2; };
            auto key1 = [&](const holder* h) -> std::uint32_t {
                if (f.by_number) {
                    std::uint32_t n = h->number_in_scheme(f.number_scheme);
                    return n == NO_NUMBER || n == 0 ? std::numeric_limits<std::uint32_t>::max() : n;
                }
                std::uint8_t l = h->letter_in_scheme(f.letter_scheme);
                return l == NO_LETTER || l < 'A' || l > 'Z' ? std::numeric_limits<std::uint32_t>::max() : l;
            };
            switch (f.order) {
            case 1:
                std::stable_sort(own.begin(), own.end(), [&](const holder* a, const holder* b) {
                    if (kind(a) != kind(b))
                        return kind(a) < kind(b);
                    if (kind(a) != 0)
                        return false;
                    std::uint32_t ka = key1(a), kb = key1(b);
                    const std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
                    if ((ka == none) != (kb == none))
                        return kb == none;
                    return f.descending ? ka > kb : ka < kb;
                });
                break;
            case 2:
                std::stable_sort(own.begin(), own.end(), [&](const holder* a, const holder* b) {
                    bool fa = a->is_free_space(), fb = b->is_free_space();
                    if (fa != fb)
                        return fb;
                    if (fa)
                        return false;
                    return f.descending ? a->walk_index > b->walk_index : a->walk_index < b->walk_index;
                });
                break;
            case 3:
                std::stable_sort(own.begin(), own.end(), [&](const holder* a, const holder* b) {
                    return f.descending ? a->first > b->first : a->first < b->first;
                });
                break;
            case 4:
                std::stable_sort(own.begin(), own.end(), [&](const holder* a, const holder* b) {
                    if (a->count != b->count)
                        return f.descending ? a->count > b->count : a->count < b->count;
                    return f.descending ? a->first > b->first : a->first < b->first;
                });
                break;
            default:
                break;
            }
            chosen.insert(chosen.end(), own.begin(), own.end());
        }
    }
    enumeration.count = static_cast<std::uint32_t>(chosen.size());
    if (f.order < 1 || f.order > 4)
        return enumeration;
    holder* tail = nullptr;
    for (holder* h : chosen) {
        h->enum_next = nullptr;
        h->in_enumeration = true;
        (tail ? tail->enum_next : enumeration.first) = h;
        tail = h;
    }
    return enumeration;
}

// --- creating and moving entries ------------------------------------------------------------------

void make_room(table_holder* table, int slot) {
    if (!table || slot < 0 || slot > 3 || table->entry[slot].empty())
        return;
    int empty = -1;
    for (int i = slot; i >= 0; --i)
        if (table->entry[i].empty()) {
            empty = i;
            break;
        }
    if (empty < 0)
        for (int i = slot + 1; i < 4; ++i)
            if (table->entry[i].empty()) {
                empty = i;
                break;
            }
    if (empty < 0)
        return;
    const int step = empty < slot ? 1 : -1;
    for (int i = empty; i != slot; i += step) {
        table->entry[i] = table->entry[i + step];
        if (holder* h = table->entry[i].target)
            h->entry_index = static_cast<std::uint8_t>(i);
    }
}

namespace {

bool fits32(da_sector v) { return v <= 0xFFFFFFFFull; }

// The start of the primary extended partition that covers `sector`.
da_sector extended_base(stddisk* disk, da_sector sector) {
    decoded_entry probe;
    probe.set_type(0x05);
    return ptable_entry_start(probe, disk, sector);
}

void fill_entry(decoded_entry& e, stddisk* disk, da_sector first, da_sector count,
                da_sector relative, std::uint8_t type, holder* target) {
    e.clear();  // a reused slot must not keep an old boot flag or hidden state
    entry_chs_from_lba(e.raw.data(), first, disk);
    entry_chs_from_lba(e.raw.data() + 4, count ? first + count - 1 : first, disk);
    e.set_type(type);
    e.set_start(static_cast<std::uint32_t>(relative));
    e.set_count(static_cast<std::uint32_t>(count));
    e.target = target;
}

}  // namespace

partition_holder* create_partition(stddisk* disk, da_sector first, da_sector relative_start,
                                   da_sector count, bool primary, std::uint8_t type,
                                   remove_options* options, bool mark, int slot) {
    if (!disk || count == 0 || !fits32(first) || !fits32(count) || !fits32(first + count - 1) ||
        relative_start > first)
        return nullptr;
    auto* root = static_cast<table_holder*>(disk->model_table());
    if (!root || !root->is_table())
        return nullptr;
    table_holder* table = nullptr;
    int index = -1;
    if (primary) {
        table = root;
        for (int i = 0; i < 4 && index < 0; ++i)
            if (root->entry[i].empty())
                index = i;
        if (index < 0)
            return nullptr;
    } else {
        // The nearest table before the partition that can point at a new one.
        table_holder* host = nullptr;
        int host_index = -1;
        holder* h = disk->holders.last;
        for (; h && !host; h = h->prev) {
            if (!h->is_table() || h->first >= first)
                continue;
            auto* t = static_cast<table_holder*>(h);
            for (int i = 0; i < 4 && host_index < 0; ++i)
                if (is_extended_partition_type(t->entry[i].type()))
                    host_index = i;
            for (int i : {1, 2, 3, 0})
                if (host_index < 0 && t->entry[i].empty())
                    host_index = i;
            if (host_index >= 0)
                host = t;
        }
        if (!host)
            return nullptr;
        const da_sector sector = first - relative_start;
        if (sector == 0 || sector <= host->first)
            return nullptr;
        auto* fresh = new table_holder(disk, sector, static_cast<std::uint8_t>(host_index), host);
        fresh->read = true;
        fresh->changed = true;
        decoded_entry& link = host->entry[host_index];
        const std::uint8_t link_type = link.empty() ? 0x05 : link.type();
        if (!link.empty()) {
            // The old link moves one level down, behind the new table.
            fresh->entry[1] = link;
            fresh->entry[1].set_type(0x05);
            if (holder* moved = fresh->entry[1].target) {
                moved->parent = fresh;
                moved->entry_index = 1;
            }
            if (!host->parent)
                // It was absolute in the MBR; links of logical tables count
                // from the primary extended start, which becomes the new table.
                fresh->entry[1].set_start(static_cast<std::uint32_t>(
                    link.start() - std::min<da_sector>(link.start(), sector)));
        }
        link.clear();
        link.set_type(link_type);
        const da_sector base = host->parent ? extended_base(disk, sector) : 0;
        link.set_start(static_cast<std::uint32_t>(sector - base));
        link.set_count(static_cast<std::uint32_t>(relative_start + count));
        entry_chs_from_lba(link.raw.data(), sector, disk);
        entry_chs_from_lba(link.raw.data() + 4, first + count - 1, disk);
        link.target = fresh;
        host->changed = true;
        table = fresh;
        index = 0;
    }
    if (slot >= 0 && slot < 4) {
        make_room(table, slot);
        index = slot;
    }
    const std::uint32_t identity =
        options && options->identity ? options->identity : next_even_identity();
    auto* p = new partition_holder(disk, first, count, static_cast<std::uint8_t>(index), table,
                                   identity);
    fill_entry(table->entry[index], disk, first, count, primary ? first : relative_start, type, p);
    if (mark)
        table->changed = true;
    recheck_tables(disk->computer, disk);
    if (options)
        p->attach_volume(mark && !options->keep_volume, options->volume, options->letter);
    return p;
}

void set_hidden_state(holder* h, std::uint32_t state, bool mark) {
    decoded_entry* e = h ? h->parent_entry() : nullptr;
    if (!e)
        return;
    if (!h->is_partition())
        state = 0;
    if (e->hidden != state) {
        e->hidden = state;
        if (mark)
            h->parent->changed = true;
    }
    recheck_tables(h->computer(), h->disk);
}

void set_hidden_states(da_computer* computer, stddisk* disk, std::uint32_t state, bool mark) {
    for (da_computer* c = da_computers().first; c; c = c->next) {
        if (computer && c != computer)
            continue;
        for (stddisk* d = c->disks.first; d; d = d->next) {
            if (disk && d != disk)
                continue;
            for_each_in_chain(d->model_table(), [&](holder* h) {
                decoded_entry* e = h->parent_entry();
                if (!e)
                    return;
                const std::uint32_t s = h->is_partition() ? state : 0;
                if (e->hidden != s) {
                    e->hidden = s;
                    if (mark)
                        h->parent->changed = true;
                }
            });
        }
        recheck_tables(c, disk);
    }
}

bool set_partition_type(holder* h, std::uint8_t type, bool mark) {
    decoded_entry* e = h ? h->parent_entry() : nullptr;
    if (!e)
        return false;
    if (e->type() != type) {
        e->set_type(type);
        if (mark)
            h->parent->changed = true;
    }
    recheck_tables(h->computer(), h->disk);
    return true;
}

bool move_entry_slot(holder* h, int slot, bool mark) {
    if (!h || !h->parent || slot < 0 || slot > 3)
        return false;
    table_holder* t = h->parent;
    if (h->entry_index == slot)
        return true;
    decoded_entry moving = t->entry[h->entry_index];
    t->entry[h->entry_index].clear();
    make_room(t, slot);
    t->entry[slot] = moving;
    h->entry_index = static_cast<std::uint8_t>(slot);
    if (mark)
        t->changed = true;
    recheck_tables(h->computer(), h->disk);
    return true;
}
