/*
 * Supplies the fallback behaviour of the folder interfaces, plus two shared operations: removing a
 * whole tree and comparing names. Operations such as duplicate or query report fe_not_supported
 * until a folder kind overrides them, while optional facts about an entry answer with neutral
 * values. rio_dir builds its writing calls on the reading ones: it opens a folder through the
 * i_dir calls and then tests with dynamic_cast whether the result can also be written. Folders and
 * iterators returned as raw pointers belong to the receiver, which is why they go into unique_ptr
 * or are deleted here.
 */
#include "runtime/dir.h"

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

// i_dir defaults

i_dir* i_dir::duplicate()
{
    set_error(fe_not_supported);
    return nullptr;
}

rio_dir* i_dir::clone_writable()
{
    set_error(fe_not_supported);
    return nullptr;
}

i_dir* i_dir::open_special(file_type)
{
    set_error(fe_not_supported);
    return nullptr;
}

const char16_t* i_dir::path()
{
    return nullptr;
}

file_type i_dir::type()
{
    return ft_drive;
}

void i_dir::get_space(std::uint64_t& total, std::uint64_t& free, std::uint64_t& available)
{
    total = free = available = 0;
    set_error(fe_not_supported);
}

void i_dir::get_label(char16_t* buffer, std::size_t capacity)
{
    // With a capacity of 0 there is no room even for the terminator, so the buffer is left
    // untouched.
    if (capacity != 0)
        buffer[0] = 0;
    set_error(fe_not_supported);
}

bool i_dir::is_separator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

char16_t i_dir::separator()
{
    return u'\\';
}

void i_dir::query(file_query*)
{
    set_error(fe_not_supported);
}

std::uint32_t i_dir::reserved_a()
{
    return 0;
}

i_dir::word_pair i_dir::reserved_b()
{
    return {};
}

std::uint32_t i_dir::reserved_c()
{
    return 0;
}

// i_dir::iterator defaults

const char16_t* i_dir::iterator::short_name()
{
    return nullptr;
}

const char16_t* i_dir::iterator::display_name()
{
    return name();
}

std::uint64_t i_dir::iterator::allocated_size()
{
    return size();
}

std::int64_t i_dir::iterator::modified()
{
    return 0;
}

std::int64_t i_dir::iterator::created()
{
    return 0;
}

std::int64_t i_dir::iterator::accessed()
{
    return 0;
}

std::int32_t i_dir::iterator::attributes()
{
    return -1;
}

// -1 stands for "mode not known"; is_plain_directory tests for it before looking at the mode bits.
std::int32_t i_dir::iterator::mode()
{
    return -1;
}

bool i_dir::iterator::is_hidden()
{
    return false;
}

std::int32_t i_dir::iterator::uid()
{
    return -1;
}

std::int32_t i_dir::iterator::gid()
{
    return -1;
}

std::uint32_t i_dir::iterator::reserved_a()
{
    return 0;
}

std::uint32_t i_dir::iterator::reserved_b()
{
    return 0;
}

std::uint32_t i_dir::iterator::link_count()
{
    return 1;
}

std::uint32_t i_dir::iterator::reserved_c()
{
    return 0;
}

std::uint32_t i_dir::iterator::reserved_d()
{
    return 0;
}

bool i_dir::iterator::is_root()
{
    return false;
}

i_dir::iterator::target i_dir::iterator::link_target()
{
    return {};
}

// o_dir defaults

void o_dir::set_attributes(const char16_t*, std::uint32_t)
{
    set_error(fe_not_supported);
}

void o_dir::query(file_query*)
{
    set_error(fe_not_supported);
}

o_file* o_dir::create_new(const char16_t*)
{
    set_error(fe_not_supported);
    return nullptr;
}

// rio_dir defaults

namespace {

// Takes ownership of dir and returns it as its writing interface. A folder that cannot be written
// is deleted and reported as fe_not_supported on owner; a null dir passes through without touching
// the error.
o_dir* write_side(rio_dir* owner, i_dir* dir)
{
    if (!dir)
        return nullptr;
    o_dir* out = dynamic_cast<o_dir*>(dir);
    if (!out) {
        delete dir;
        owner->set_error(fe_not_supported);
    }
    return out;
}

}  // namespace

o_dir* rio_dir::open_dir_write(const char16_t* name)
{
    return write_side(this, open_dir(name));
}

o_dir* rio_dir::open_path_dir_write(const char16_t** path)
{
    return write_side(this, open_path_dir(path));
}

i_dir* rio_dir::duplicate()
{
    return open_dir(u".");
}

void rio_dir::query(file_query* request)
{
    i_dir::query(request);
}

rio_dir* rio_dir::clone_writable()
{
    // The unique_ptr closes the copy on the early return below; release() gives it up only once
    // the cast has succeeded.
    std::unique_ptr<i_dir> copy(duplicate());
    if (!copy)
        return nullptr;
    auto* writable = dynamic_cast<rio_dir*>(copy.get());
    if (!writable) {
        i_dir::set_error(fe_not_supported);
        return nullptr;
    }
    copy.release();
    return writable;
}

o_file* rio_dir::create_new(const char16_t* name)
{
    // The look-up must come before create_file, so that an existing entry is reported as fe_exists
    // and not handed on to it.
    if (std::unique_ptr<i_dir::iterator> found{find(name)}) {
        i_dir::set_error(fe_exists);
        return nullptr;
    }
    // Only a missing name may be created; any other failure of the look-up
    // (an unreadable folder, a medium gone) is the answer.
    if (i_dir::error() != fe_not_found)
        return nullptr;
    return create_file(name);
}

// Shared operations

namespace {

// A directory entry that remove_tree may walk into: a directory that is not
// a symbolic link, however the implementation reports links.
bool is_plain_directory(i_dir::iterator* entry)
{
    if (entry->type() != ft_directory)
        return false;
    // A mode of -1 has all its bits set, so it must be excluded before S_ISLNK. Implementations
    // without modes can still reveal a link through link_target, whose two pointers are owned here
    // and deleted.
    std::int32_t mode = entry->mode();
    if (mode != -1 && S_ISLNK(static_cast<mode_t>(mode)))
        return false;
    i_dir::iterator::target target = entry->link_target();
    bool link = target.dir || target.id;
    delete target.id;
    delete target.dir;
    return !link;
}

}  // namespace

// Empties and removes start without recursion. Each folder is met twice on the stack: first its
// files are removed and its subfolders pushed, then, once those are popped, the folder itself is
// removed. With a file x and a subfolder s in start, the order is x, s, start. The start object
// stays the caller's, so its owned pointer is null.
void remove_tree(rio_dir* start)
{
    struct pending {
        rio_dir* dir;
        std::unique_ptr<rio_dir> owned;
        bool visited;
    };
    std::vector<pending> stack;  // the front of the walk is the back
    stack.push_back({start, nullptr, false});

    while (!stack.empty()) {
        rio_dir* dir = stack.back().dir;
        if (stack.back().visited) {
            dir->remove_dir(u".");
            stack.pop_back();
            continue;
        }
        stack.back().visited = true;

        // Names and subfolders are collected first and acted on after the iterator is gone, so
        // nothing is removed while the listing is being read. The names are copied because they
        // must outlive the entry.
        std::vector<std::u16string> files;
        std::vector<std::unique_ptr<rio_dir>> subdirs;
        {
            std::unique_ptr<i_dir::iterator> entry(dir->iterate());
            for (; entry && !entry->failed(); entry->next()) {
                if (is_plain_directory(entry.get())) {
                    std::unique_ptr<i_dir> opened(dir->open_dir(entry.get()));
                    auto* sub = dynamic_cast<rio_dir*>(opened.get());
                    // A subfolder is entered only if it is writable and compare_dir gives 1;
                    // otherwise it is closed and left in place.
                    if (sub && start->compare_dir(sub) == 1) {
                        opened.release();
                        subdirs.emplace_back(sub);
                    }
                } else if (const char16_t* name = entry->name()) {
                    files.emplace_back(name);
                }
            }
        }
        for (const std::u16string& name : files)
            dir->remove_file(name.c_str());
        for (auto& sub : subdirs) {
            // The raw pointer is read before the move, which leaves sub empty.
            rio_dir* raw = sub.get();
            stack.push_back({raw, std::move(sub), false});
        }
    }
}

// Compares with ASCII letters folded and both slashes equal, so "A\b" matches "a/B"; letters
// outside ASCII must match exactly. Null counts as an empty name.
bool name_equal_ignore_case(const char16_t* a, const char16_t* b)
{
    auto fold = [](char16_t c) -> char16_t {
        if (c >= u'A' && c <= u'Z')
            return char16_t(c + (u'a' - u'A'));
        if (c == u'\\')
            return u'/';
        return c;
    };
    if (!a)
        a = u"";
    if (!b)
        b = u"";
    for (;; ++a, ++b) {
        if (fold(*a) != fold(*b))
            return false;
        // Only the terminator folds to 0, so after the equality test both names end here together.
        if (*a == 0)
            return true;
    }
}
