/*
 * Gives file objects default operations; size() seeks to the end and then restores the saved
 * position.
 */
#include "runtime/file_object.h"

#include "runtime/file.h"

void file_object::query(file_query*)
{
    keep_error(fe_not_supported);
}

void raccess_file::rewind()
{
    seek(0);
}

std::uint64_t raccess_file::size()
{
    std::uint64_t here = seek_relative(0);
    std::uint64_t end = seek_from_end(0);
    seek(here);
    return end;
}
