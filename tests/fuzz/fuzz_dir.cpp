// A file-system driver's directory reader over a volume filling a disk
// held in memory: the label, every directory of the tree with every query of
// its entries, and the first bytes of each file, through the adapters.
// FUZZ_DIR_MAKER names the driver's maker (the FAT or the NTFS driver).
// Damaged entries, names, chains, index trees and attribute lists must give
// errors, never a crash or a hang; a write stops the run (reading changes
// nothing).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "filesys/driver_adapters.h"
#include "filesys/driver_factory.h"
#include "sparse_disk.h"

namespace {

// Bounds of one run, so a hostile tree stays quick to walk.
constexpr int kMaxEntries = 2000;
constexpr int kMaxDepth = 16;

void walk(i_dir& dir, int depth, int& budget)
{
    std::unique_ptr<i_dir::iterator> entry(dir.iterate());
    if (!entry)
        return;
    for (; !entry->failed() && budget > 0; entry->next(), --budget) {
        (void)entry->name();
        (void)entry->short_name();
        (void)entry->size();
        (void)entry->allocated_size();
        (void)entry->modified();
        (void)entry->created();
        (void)entry->accessed();
        (void)entry->attributes();
        (void)entry->is_hidden();
        std::unique_ptr<i_dir::identifier> id(entry->identifier());
        if (entry->type() == ft_directory) {
            if (depth < kMaxDepth) {
                std::unique_ptr<i_dir> sub(dir.open_dir(entry.get()));
                if (sub)
                    walk(*sub, depth + 1, budget);
            }
        } else {
            std::unique_ptr<si_file> file(dir.open_file(entry.get(), 1));
            if (file) {
                std::uint8_t bytes[4096];
                std::size_t done = 0;
                file->read(bytes, sizeof bytes, done);
            }
            std::unique_ptr<i_dir::iterator> again(dir.find(id.get()));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzdisk::sparse_disk disk(data, size, 1u << 19);
    auto driver = FUZZ_DIR_MAKER(disk, 0, disk.sector_count(), nullptr);
    if (!driver)
        return 0;
    FileSystemDriver::RootDirReference root(std::move(driver));
    char16_t label[16];
    root.get_label(label, 16);
    int budget = kMaxEntries;
    walk(root, 0, budget);
    std::unique_ptr<i_dir::iterator> missing(root.find(u"NOT THERE.TXT"));
    return 0;
}
