#pragma once
// Marks and selection over every disk's holders, and the process-wide
// enumeration of holders through a filter.
#include "tables/holder.h"

#include <cstdint>

void clear_marks();
void clear_selection(da_computer* computer);

struct holder_filter {
    bool include_logical_tables = false;
    bool exclude_free_space = false;
    bool descending = false;
    bool by_number = false;
    std::uint32_t computer_id = 0;
    da_value disk_handle = 0;
    std::uint32_t letter_scheme = 7;
    std::uint32_t number_scheme = 0;
    std::uint32_t order = 3;
};

struct holder_enumeration {
    holder* first = nullptr;
    std::uint32_t count = 0;
};

// Sets (or with none removes) the filter and enumerates.
void da_set_holder_filter(const holder_filter* filter);
const holder_filter* da_holder_filter();
// Rebuilds the process-wide result when a filter is set.
const holder_enumeration& enumerate_holders();
const holder_enumeration& holder_enumeration_result();
void free_holder_enumeration();

