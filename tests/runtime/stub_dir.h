/*
 * Gives directory tests a base on which each operation already has an answer, in layers that add
 * to one another. stub_read_ops covers reading on top of whichever base it is given, stub_ops adds
 * writing, and stub_dir closes the last open forms over rio_dir so that it can be used directly.
 * Refusals that return a pointer go through none(), which leaves the error on the directory that
 * was asked. stub_iterator is separate: it stands on one made-up entry until next() ends it.
 */
#pragma once
// Directory and iterator stand-ins whose every required operation answers
// "not supported", so tests override only what they look at.
#include "runtime/dir.h"

namespace filetest {

// T appears only in the return type, so callers must name it. The error goes on the object the
// call was made on, which is where a test should look after getting null.
template <class T>
T* none(file_object* object)
{
    object->set_error(fe_not_supported);
    return nullptr;
}

// Every pure operation of a readable directory except the forms that
// windows_dir supplies itself.
template <class Base>
class stub_read_ops : public Base {
public:
    using Base::Base;
    using i_dir::open_dir;
    using typename i_dir::iterator;
    using typename i_dir::identifier;

    si_file* open_file(const char16_t*, std::uint8_t) override { return none<si_file>(this); }
    si_file* open_file(iterator*, std::uint8_t) override { return none<si_file>(this); }
    si_file* open_file(const identifier*, std::uint8_t) override { return none<si_file>(this); }
    i_dir* open_dir(const char16_t*) override { return none<i_dir>(this); }
    i_dir* open_dir(iterator*) override { return none<i_dir>(this); }
    iterator* iterate() override { return none<iterator>(this); }
    iterator* find(const char16_t*) override { return none<iterator>(this); }
    iterator* find(const identifier*) override { return none<iterator>(this); }
    iterator* self() override { return none<iterator>(this); }
    // A directory equals only itself, by address; a different one, or null, gives 2.
    int compare_dir(i_dir* other) override { return other == this ? 0 : 2; }
    // Answers 0 whatever is passed, so a test that must tell identifiers apart has to override it.
    int compare_identifiers(const identifier*, const identifier*) override { return 0; }
};

// The same for readable and writable directories.
template <class Base>
class stub_ops : public stub_read_ops<Base> {
public:
    using stub_read_ops<Base>::stub_read_ops;
    using typename i_dir::iterator;
    using typename i_dir::identifier;
    o_file* open_write(const char16_t*, std::uint8_t) override { return none<o_file>(this); }
    o_file* open_write(iterator*, std::uint8_t) override { return none<o_file>(this); }
    o_file* open_write(const identifier*, std::uint8_t) override { return none<o_file>(this); }
    rio_file* open_read_write(const char16_t*, std::uint8_t) override { return none<rio_file>(this); }
    rio_file* open_read_write(iterator*, std::uint8_t) override { return none<rio_file>(this); }
    rio_file* open_read_write(const identifier*, std::uint8_t) override { return none<rio_file>(this); }
    o_file* create_file(const char16_t*, std::uint8_t) override { return none<o_file>(this); }
    // These return nothing, so the error set here is the only sign of the refusal. The this-> is
    // needed because the base depends on a template parameter and its members are not found by
    // plain name.
    void remove_file(const char16_t*) override { this->set_error(fe_not_supported); }
    void rename(const char16_t*, const char16_t*) override { this->set_error(fe_not_supported); }
    void create_dir(const char16_t*) override { this->set_error(fe_not_supported); }
    void remove_dir(const char16_t*) override { this->set_error(fe_not_supported); }
};

// An override of one open_dir form hides the inherited ones, hence the using declaration, which
// keeps the name and iterator forms callable on a stub_dir.
class stub_dir : public stub_ops<rio_dir> {
public:
    using stub_ops<rio_dir>::open_dir;
    i_dir* open_dir(const identifier*) override { return none<i_dir>(this); }
    i_dir* open_path_dir(const char16_t**) override { return none<i_dir>(this); }
};

// One entry named "entry", a directory of size 42. The first next() records fe_end, and the
// answers then follow failed(): null name, size 0, regular type. identifier() is null in both
// states.
class stub_iterator : public i_dir::iterator {
public:
    void next() override { set_error(fe_end); }
    i_dir::identifier* identifier() override { return nullptr; }
    const char16_t* name() override { return failed() ? nullptr : u"entry"; }
    std::uint64_t size() override { return failed() ? 0 : 42; }
    file_type type() override { return failed() ? ft_regular : ft_directory; }
};

}  // namespace filetest
