// The front's object-path codes: 58, 59 and 60 select a computer, disk or
// partition by its path and read the path of the current one; 134 selects
// all three from one path and reads the path of the deepest selection.
#include "front/path_commands.h"

#include "disk/computer.h"
#include "front/front_context.h"
#include "front/front_selection.h"
#include "front/object_path.h"
#include "tables/holder.h"

#include <cstdlib>
#include <cstring>

namespace {

// 25 more follows, 26 not unique, 27 both.
void flags_to_error(const da_path_flags& f) {
    if (f.more_follows && f.not_unique)
        da_set_error(DA_ERR_PATH_BOTH);
    else if (f.more_follows)
        da_set_error(DA_ERR_PATH_MORE);
    else if (f.not_unique)
        da_set_error(DA_ERR_PATH_AMBIGUOUS);
}

void select_computer_of(da_command_outcome& r, da_computer* c, const da_path_flags& f) {
    da_select_computer(c);
    r.code = DA_COMPUTER;
    r.argument = c ? c->id : 0;
    if (!c)
        da_set_error(DA_ERR_NO_COMPUTER);
    else
        flags_to_error(f);
}

void select_disk_of(da_command_outcome& r, stddisk* d, const da_path_flags& f) {
    if (d)
        da_select_disk(d);
    r.code = DA_DISK;
    r.argument = d ? d->handle() : 0;
    if (!d)
        da_set_error(DA_ERR_NO_DISK);
    else
        flags_to_error(f);
}

void select_holder_of(da_command_outcome& r, holder* h, const da_path_flags& f) {
    if (h)
        da_select_holder(h);
    r.code = DA_HOLDER;
    r.argument = h ? h->identity() : 0;
    if (!h)
        da_set_error(DA_ERR_HOLDER);
    else
        flags_to_error(f);
}

// A path read from the front is the reader's: a zero-terminated copy from
// malloc, freed with free.
da_value hand_out(const std::u32string& path) {
    if (path.empty())
        return 0;
    auto* copy = static_cast<char32_t*>(std::malloc((path.size() + 1) * sizeof(char32_t)));
    if (!copy)
        return 0;
    std::memcpy(copy, path.c_str(), (path.size() + 1) * sizeof(char32_t));
    return reinterpret_cast<da_value>(copy);
}

}  // namespace

void da_path_command(da_command_outcome& r) {
    const auto* path = reinterpret_cast<const char32_t*>(r.argument);
    da_path_flags f;
    switch (r.code) {
    case DA_COMPUTER_PATH: {
        da_computer* c = da_parse_computer_path(path, &f);
        select_computer_of(r, c, f);
        break;
    }
    case DA_DISK_PATH: {
        stddisk* d = da_parse_disk_path(path, &f);
        select_disk_of(r, d, f);
        break;
    }
    case DA_HOLDER_PATH: {
        holder* h = da_parse_partition_path(path, &f);
        select_holder_of(r, h, f);
        break;
    }
    case DA_OBJECT_PATH: {
        // As deep as the path goes: the computer, then its disk, then the
        // partition; the flags of the deepest level count.
        const int elements = da_path_elements(path, 3);
        da_computer* c = da_parse_computer_path(path, &f);
        if (!c || elements < 2) {
            select_computer_of(r, c, f);
            // The path names the computer alone.
            da_ctx().disk = 0;
            da_ctx().current = nullptr;
            break;
        }
        da_select_computer(c);
        stddisk* d = da_parse_disk_path(path, &f);
        if (!d || elements < 3) {
            select_disk_of(r, d, f);
            if (d)
                da_ctx().current = nullptr;
            break;
        }
        da_select_disk(d);
        da_ctx().current = nullptr;
        select_holder_of(r, da_parse_partition_path(path, &f), f);
        break;
    }
    default: da_set_error(DA_ERR_UNKNOWN_CODE); break;
    }
}

da_value da_path_property(std::uint32_t code) {
    switch (code) {
    case DA_COMPUTER_PATH: return hand_out(da_build_computer_path(da_current_computer()));
    case DA_DISK_PATH: return hand_out(da_build_disk_path(da_current_disk()));
    case DA_HOLDER_PATH: {
        holder* h = da_current_holder();
        if (!h) {
            da_set_error(DA_ERR_HOLDER);
            return 0;
        }
        return hand_out(da_build_holder_path(h));
    }
    case DA_OBJECT_PATH:
        if (holder* h = da_current_holder())
            return hand_out(da_build_holder_path(h));
        if (stddisk* d = da_current_disk())
            return hand_out(da_build_disk_path(d));
        return hand_out(da_build_computer_path(da_current_computer()));
    default: da_set_error(DA_ERR_UNKNOWN_CODE); return 0;
    }
}
