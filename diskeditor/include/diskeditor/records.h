#pragma once
// The small records every part of the editor shares: its own list with
// iterators that guard removals, the cursor position with its byte and
// nibble arithmetic, history entries and comma-separated string lists.
#include <cstdint>
#include <string>
#include <vector>

class stddisk;

// Base of every item a de_list holds.
class list_element {
public:
    virtual ~list_element() = default;
};

struct de_list_node {
    list_element* element = nullptr;
    de_list_node* next = nullptr;
};

// A singly linked list. While an iterator is live, removals other than the
// iterator's own are refused: a question box opened from inside a loop
// must not pull a node out from under it.
class de_list {
public:
    explicit de_list(bool owns = false) { init(owns); }
    ~de_list() { clear(); }
    de_list(const de_list&) = delete;
    de_list& operator=(const de_list&) = delete;

    void init(bool owns);
    void append(list_element* element);
    // The element is not deleted; none when refused or absent.
    list_element* removeElement(list_element* element);
    // Refused (none) unless exactly `expected_iterators` iterators are live.
    list_element* removeNode(de_list_node* node, std::int32_t expected_iterators);
    void clear();

    de_list_node* first() const { return first_; }
    de_list_node* last() const { return last_; }
    bool empty() const { return first_ == nullptr; }
    std::int32_t liveIterators() const { return live_iterators_; }
    std::size_t size() const;

private:
    friend class de_list_iterator;
    de_list_node* first_ = nullptr;
    de_list_node* last_ = nullptr;
    bool owns_ = false;
    std::int32_t live_iterators_ = 0;
};

class de_list_iterator {
public:
    de_list_iterator() = default;
    explicit de_list_iterator(de_list& list) { begin(list); }
    ~de_list_iterator() { end(); }
    de_list_iterator(const de_list_iterator&) = delete;
    de_list_iterator& operator=(const de_list_iterator&) = delete;

    void begin(de_list& list);
    // Safe to call more than once.
    void end();
    bool valid() const { return current_ != nullptr; }
    list_element* element() const { return current_ ? current_->element : nullptr; }
    void next();
    // Takes the current node out of the list and answers its element.
    list_element* takeCurrent();

private:
    de_list* list_ = nullptr;
    de_list_node* current_ = nullptr;
    de_list_node* resume_ = nullptr;
    bool taken_ = false;
};

// A cursor, or a range: the previous half is where the cursor was before
// the last move (a range's first byte), the current half where it is (a
// range's last byte). Every move saves the current half first.
struct de_position {
    stddisk* disk = nullptr;
    std::uint64_t sector = 0;
    std::uint64_t prev_sector = 0;
    std::uint32_t offset = 0;
    std::uint32_t prev_offset = 0;
    std::uint8_t column = 0;  // in the character column, else the hexadecimal one
    std::uint8_t prev_column = 0;
    std::uint8_t nibble = 0;  // on the second hexadecimal digit
    std::uint8_t prev_nibble = 0;

    void init(stddisk* d);
    void init(stddisk* d, std::uint64_t s, std::uint32_t o);
    void init(stddisk* d, std::uint64_t s, std::uint32_t o, std::uint8_t c, std::uint8_t n);
    void copy(const de_position& other) { *this = other; }
    void save();
    void swap();
    void moveTo(const de_position& other);
    void toggleColumn();
    bool advance(std::uint64_t n, std::uint64_t last_sector);
    bool retreat(std::uint64_t n, std::uint64_t first_sector);
    bool next(std::uint64_t last_sector) { return advance(1, last_sector); }
    bool prev(std::uint64_t first_sector) { return retreat(1, first_sector); }
    bool stepRight(std::uint64_t last_sector);
    bool stepLeft(std::uint64_t first_sector);
    // Bytes of the range, both ends included.
    std::uint64_t length() const;
    // The sector holding the last of `count` bytes from the current half.
    std::uint64_t endSector(std::uint64_t count) const;
    std::uint32_t sectorSize() const;
};

// A navigation history entry: where the cursor stood and in which view.
class de_history : public list_element {
public:
    de_history(const de_position& position, std::int32_t view) : position(position), view(view) {}
    de_position position;
    std::int32_t view;
};

// A comma-separated list: "a,,b," gives "a", "" and "b,".
template <class Char>
class StringList {
public:
    StringList() = default;
    explicit StringList(const std::basic_string<Char>& text) { build(text); }
    void build(const std::basic_string<Char>& text);
    std::int32_t count() const { return static_cast<std::int32_t>(starts_.size()); }
    // None for an index outside the list.
    const Char* item(std::int32_t index) const;

private:
    std::basic_string<Char> buffer_;
    std::vector<std::size_t> starts_;
};

using de_string_list = StringList<char>;
using WideStringList = StringList<char16_t>;
