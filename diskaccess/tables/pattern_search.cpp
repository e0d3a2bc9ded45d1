/*
 * Two separate jobs live here. The first is a plain forward search that compares buffer and
 * pattern through a class table, so different values of the same class count as equal. The second
 * follows a disk's boot-area record to a partition: the locate function fills a reference, one
 * caller turns it into a yes or no, and another resets the record so that nothing points at the
 * partition any more.
 */
#include "tables/pattern_search.h"

#include "disk/computer.h"
#include "tables/holder.h"

const std::uint8_t* da_search_pattern(const std::uint8_t* buffer, std::size_t length,
                                      const std::uint8_t* pattern, std::size_t m,
                                      const std::uint8_t* classes, bool units16) {
    // An empty pattern is refused before m - 1 is formed, since that would wrap.
    if (!buffer || !pattern || !classes || m == 0 || m - 1 >= length)
        return nullptr;
    const auto unit = [](const std::uint8_t* p) { return static_cast<std::size_t>(p[0] | (p[1] << 8)); };
    // pos is the last byte of the candidate window, which is compared backwards from there. With m
    // = 4 and pos = 3, the 16-bit case compares bytes 2 and 3 first, then bytes 0 and 1.
    for (std::size_t pos = m - 1; pos < length; ++pos) {
        bool match = true;
        if (units16) {
            for (std::size_t k = 1; k < m && match; k += 2)
                match = classes[unit(buffer + pos - k)] == classes[unit(pattern + m - 1 - k)];
        } else {
            for (std::size_t k = 0; k < m && match; ++k)
                match = classes[buffer[pos - k]] == classes[pattern[m - 1 - k]];
        }
        if (match)
            return buffer + pos - m + 1;
    }
    return nullptr;
}

boot_area_reference locate_boot_area_reference(int mode, const holder* partition, bool skip) {
    boot_area_reference ref;
    stddisk* own = partition ? partition->disk : nullptr;
    if (!own)
        return ref;
    stddisk* examined = nullptr;
    std::uint8_t wanted = 0;
    if (mode == 0) {
        if (!own->has_bios_number)
            return ref;
        examined = disk_by_bios_number(own->computer, 0x80);
        wanted = own->bios_number;
    } else {
        examined = own;
        wanted = 0x80;
        if (skip && own->has_bios_number && own->bios_number == 0x80)
            return ref;
    }
    if (!examined || !examined->boot_area_marked())
        return ref;
    const boot_area_record* area = examined->boot_area();
    // The lower bound is tested first, so the subtraction after it cannot go below zero.
    if (!area || area->bytes[0] != wanted || area->start < partition->first ||
        area->start - partition->first >= partition->count)
        return ref;
    ref.start = area->start;
    ref.drive = area->bytes[0];
    ref.byte1 = area->bytes[1];
    ref.byte2 = area->bytes[2];
    ref.changed = area->bytes[3];
    ref.examined = examined;
    return ref;
}

bool da_boot_area_points_at(const holder* partition) {
    const boot_area_reference ref = locate_boot_area_reference(0, partition, false);
    return ref.start != 0 && ref.drive != 0;
}

void da_clear_boot_area_refs(const holder* partition, bool keep_table) {
    // Both references are located before either record is reset, because the search depends on
    // what the reset changes.
    const boot_area_reference found[2] = {locate_boot_area_reference(0, partition, false),
                                          locate_boot_area_reference(1, partition, true)};
    for (const boot_area_reference& ref : found) {
        stddisk* d = ref.examined;
        if (!d)
            continue;
        d->set_boot_area_marked(1);
        if (boot_area_record* area = d->boot_area()) {
            area->start = 0;
            // The nonzero last byte makes table_sector_write lay down fresh boot code when it next
            // writes this marked sector.
            area->bytes = {0, 0, 0, 1};
        }
        if (keep_table)
            continue;
        if (holder* root = d->model_table())
            root->set_changed(true);
        if (d->computer)
            d->computer->changed = 1;
    }
}
