/*
 * Holds the editor's small data structures: a linked list with iterators, a cursor position and
 * lists of comma-separated strings. The list counts its running iterators and refuses to remove a
 * node when the count is not the expected one, so no other iterator is left on a freed node. A
 * position carries its previous state beside the current one; moves save first, and the pair then
 * also describes a stretch of bytes.
 */
#include "diskeditor/records.h"

#include "diskaccess/disk.h"

// Only sets the fields and frees nothing, so a list that still has nodes needs clear() first.
void de_list::init(bool owns) {
    first_ = last_ = nullptr;
    owns_ = owns;
    live_iterators_ = 0;
}

void de_list::append(list_element* element) {
    auto* node = new de_list_node{element, nullptr};
    if (last_)
        last_->next = node;
    else
        first_ = node;
    last_ = node;
}

// Removes the first node holding the element and hands the element back undeleted, even from an
// owning list. Gives null while an iterator is running.
list_element* de_list::removeElement(list_element* element) {
    for (de_list_node* node = first_; node; node = node->next)
        if (node->element == element)
            return removeNode(node, 0);
    return nullptr;
}

// expected_iterators is 0 for a plain removal and 1 for takeCurrent(), whose own iterator is
// counted.
list_element* de_list::removeNode(de_list_node* node, std::int32_t expected_iterators) {
    if (!node || live_iterators_ != expected_iterators)
        return nullptr;
    de_list_node* before = nullptr;
    de_list_node* at = first_;
    while (at && at != node) {
        before = at;
        at = at->next;
    }
    if (!at)
        return nullptr;
    (before ? before->next : first_) = node->next;
    // Removing the only node leaves before null, so first_ and last_ both become null.
    if (last_ == node)
        last_ = before;
    list_element* element = node->element;
    delete node;
    return element;
}

// Does not check live_iterators_: iterators have to be ended before, as their nodes are freed
// here.
void de_list::clear() {
    de_list_node* node = first_;
    first_ = last_ = nullptr;
    while (node) {
        de_list_node* next = node->next;
        if (owns_)
            delete node->element;
        delete node;
        node = next;
    }
}

std::size_t de_list::size() const {
    std::size_t n = 0;
    for (de_list_node* node = first_; node; node = node->next)
        ++n;
    return n;
}

void de_list_iterator::begin(de_list& list) {
    // Gives back the count of an earlier walk, so that an iterator can be reused.
    end();
    list_ = &list;
    current_ = list.first_;
    resume_ = nullptr;
    taken_ = false;
    ++list.live_iterators_;
}

void de_list_iterator::end() {
    if (list_)
        --list_->live_iterators_;
    list_ = nullptr;
    current_ = resume_ = nullptr;
}

// After takeCurrent() the step leads to the remembered successor: with B taken from A, B, C,
// next() lands on C.
void de_list_iterator::next() {
    if (taken_) {
        current_ = resume_;
        taken_ = false;
    } else if (current_) {
        current_ = current_->next;
    }
}

list_element* de_list_iterator::takeCurrent() {
    if (!list_ || !current_)
        return nullptr;
    // Read before removeNode() frees the node. If the removal is refused, the iterator stays where
    // it was.
    de_list_node* following = current_->next;
    list_element* element = list_->removeNode(current_, 1);
    if (!element)
        return nullptr;
    resume_ = following;
    current_ = nullptr;
    taken_ = true;
    return element;
}

// ---- positions

void de_position::init(stddisk* d) {
    *this = de_position{};
    disk = d;
}

void de_position::init(stddisk* d, std::uint64_t s, std::uint32_t o) { init(d, s, o, 0, 0); }

// Previous and current state start out equal, which makes length() 1.
void de_position::init(stddisk* d, std::uint64_t s, std::uint32_t o, std::uint8_t c, std::uint8_t n) {
    disk = d;
    sector = prev_sector = s;
    offset = prev_offset = o;
    column = prev_column = c;
    nibble = prev_nibble = n;
}

void de_position::save() {
    prev_sector = sector;
    prev_offset = offset;
    prev_column = column;
    prev_nibble = nibble;
}

void de_position::swap() {
    std::swap(sector, prev_sector);
    std::swap(offset, prev_offset);
    std::swap(column, prev_column);
    std::swap(nibble, prev_nibble);
}

void de_position::moveTo(const de_position& other) {
    save();
    sector = other.sector;
    offset = other.offset;
    column = other.column;
    nibble = other.nibble;
}

void de_position::toggleColumn() {
    save();
    column = !column;
}

std::uint32_t de_position::sectorSize() const { return disk ? disk->sector_size : 512; }

// Saves even when it then returns false. With 512-byte sectors, 4 bytes on from offset 510 is
// offset 2 of the next sector.
bool de_position::advance(std::uint64_t n, std::uint64_t last_sector) {
    save();
    if (n == 0)
        return false;
    const std::uint64_t size = sectorSize();
    const std::uint64_t target = std::uint64_t(offset) + n;
    if (target < size) {
        offset = static_cast<std::uint32_t>(target);
        return true;
    }
    // One sector at most, as the cursor moves; a larger step stays put.
    if (sector < last_sector && target - size < size) {
        ++sector;
        offset = static_cast<std::uint32_t>(target - size);
        return true;
    }
    return false;
}

bool de_position::retreat(std::uint64_t n, std::uint64_t first_sector) {
    save();
    if (n == 0)
        return false;
    if (offset >= n) {
        offset -= static_cast<std::uint32_t>(n);
        return true;
    }
    const std::uint64_t size = sectorSize();
    // Equality is allowed here: going back exactly one sector beyond offset 0 lands on offset 0 of
    // the sector before. From offset 2, 4 bytes back is offset 510.
    if (sector > first_sector && n - offset <= size) {
        --sector;
        offset = static_cast<std::uint32_t>(offset + size - n);
        return true;
    }
    return false;
}

// In column 0 a byte takes two steps, nibble 0 and then 1; in the other column each step is a
// whole byte.
bool de_position::stepRight(std::uint64_t last_sector) {
    save();
    if (column || nibble) {
        const de_position before = *this;
        if (!next(last_sector)) {
            prev_sector = before.prev_sector, prev_offset = before.prev_offset;
            prev_column = before.prev_column, prev_nibble = before.prev_nibble;
            return false;
        }
        // next() saved again; the previous half is where the step began.
        prev_sector = before.prev_sector, prev_offset = before.prev_offset;
        prev_column = before.prev_column, prev_nibble = before.prev_nibble;
        if (!column)
            nibble = 0;
        return true;
    }
    nibble = 1;
    return true;
}

bool de_position::stepLeft(std::uint64_t first_sector) {
    save();
    if (!column && nibble) {
        nibble = 0;
        return true;
    }
    const de_position before = *this;
    const bool moved = prev(first_sector);
    prev_sector = before.prev_sector, prev_offset = before.prev_offset;
    prev_column = before.prev_column, prev_nibble = before.prev_nibble;
    if (!moved)
        return false;
    // Coming from the right, column 0 is entered at the second half of the byte.
    if (!column)
        nibble = 1;
    return true;
}

// Counts both ends, and the previous position must not lie behind the current one, as the
// arithmetic is unsigned. From sector 10, offset 500 to sector 11, offset 3 it gives 512 + 3 - 500
// + 1 = 16.
std::uint64_t de_position::length() const {
    return (sector - prev_sector) * sectorSize() + offset - prev_offset + 1;
}

// count must be at least 1. From offset 500 in 512-byte sectors, 12 bytes end in the same sector
// and 13 in the next.
std::uint64_t de_position::endSector(std::uint64_t count) const {
    return sector + (std::uint64_t(offset) + count - 1) / sectorSize();
}

// ---- string lists

template <class Char>
void StringList<Char>::build(const std::basic_string<Char>& text) {
    buffer_ = text;
    starts_.clear();
    // Splits in place: the comma before each later item becomes its predecessor's terminator.
    // "a,,b" gives the starts 0, 2 and 3, the middle item being empty; an empty text gives no
    // items.
    for (std::size_t i = 0; i < buffer_.size(); ++i) {
        if (i == 0) {
            starts_.push_back(0);
        } else if (buffer_[i - 1] == Char(',')) {
            buffer_[i - 1] = Char(0);
            starts_.push_back(i);
        }
    }
}

template <class Char>
const Char* StringList<Char>::item(std::int32_t index) const {
    if (index < 0 || index >= count())
        return nullptr;
    // Points into buffer_, so the result holds only until the next build().
    return buffer_.c_str() + starts_[static_cast<std::size_t>(index)];
}

// The member definitions are in this source file, so the character types used elsewhere are
// instantiated here.
template class StringList<char>;
template class StringList<char16_t>;
