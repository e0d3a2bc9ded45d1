// A FAT file: the data of one short entry through its cluster chain.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fat_entry.h"
#include "fat_objects.h"

namespace {

// Reads, writes and trims a file by mapping file positions to clusters. Position does the mapping
// and caches one run of consecutive clusters (run_index_, run_first_, run_length_) plus next_,
// where the chain goes on; the other methods work from that cache, so whoever relinks the chain
// must update it or call ResetRuns. Write and SetSize change length_ and set stale_, and the
// directory entry gets the length and times only in Commit, which also frees clusters beyond the
// length.
constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFF;

}  // namespace

FATDriver::FATFile::FATFile(FATDirectory& dir, std::uint32_t entry_index) : index(entry_index), directory(dir)
{
    const std::uint8_t* e = Entry();
    if (e[0] == 0 || fatentry::is_deleted(e) || (e[fatentry::kAttributes] & (fatentry::kDirectory | fatentry::kVolume)))
        throw fe_invalid;
    length_ = fatentry::length(e);
    ResetRuns();
    // Registered only after the checks: a constructor that throws runs no destructor, which would
    // leave a dangling pointer in open_files and a reference too many.
    directory.open_files[index] = this;
    ++directory.refs;
}

FATDriver::FATFile::~FATFile()
{
    directory.open_files.erase(index);
    --directory.refs;
}

std::uint32_t FATDriver::FATFile::FirstCluster() const { return fatentry::first_cluster(Entry(), fat().fat32()); }

// One sector short of 4 GiB, so that a length up to the limit fits the entry's 32-bit field.
std::uint64_t FATDriver::FATFile::Limit() const { return k4GiB - fat().sector_size(); }

// Reads the first cluster from the directory entry, so after a change of that field it must be
// called after the entry is set, not before.
void FATDriver::FATFile::ResetRuns()
{
    run_index_ = run_first_ = run_length_ = 0;
    next_ = FirstCluster();
}

// Maps the k-th cluster of the file to its cluster number. For a chain 10, 11, 12, 20, 21,
// Position(4) passes the run 10-12, caches the run at 20 with index 3 and returns 20 + (4 - 3) =
// 21. Position(5), exactly one past the end, returns 0 and leaves the last run cached, which Write
// needs for appending; Position(6) throws.
std::uint32_t FATDriver::FATFile::Position(std::uint32_t k)
{
    // The chain links only forward, so any step back before the cached run starts over from the
    // first cluster.
    if (k < run_index_)
        ResetRuns();
    while (run_index_ + run_length_ <= k) {
        ChainCursor cursor;
        cursor.next = next_;
        if (!fat().handler().NextRun(cursor)) {
            if (k == run_index_ + run_length_)
                return 0;
            throw fe_corrupt;
        }
        const std::uint32_t found = cursor.run_end - cursor.run_start;
        // Runs that touch are joined, so run_length_ covers the full consecutive stretch even if
        // the handler reports it in pieces; MakeContiguous relies on that.
        if (run_length_ != 0 && cursor.run_start == run_first_ + run_length_) {
            run_length_ += found;
        } else {
            run_index_ += run_length_;
            run_first_ = cursor.run_start;
            run_length_ = found;
        }
        next_ = cursor.next;
    }
    return run_first_ + (k - run_index_);
}

void FATDriver::FATFile::Read(void* buffer, std::uint64_t position, std::uint32_t count, std::uint32_t* done)
{
    if (position >= length_ || count == 0)
        return;
    count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, length_ - position));
    const std::uint32_t cluster_bytes = fat().cluster_bytes();
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t copied = 0;
    while (copied < count) {
        const std::uint64_t at = position + copied;
        const std::uint32_t cluster = Position(static_cast<std::uint32_t>(at / cluster_bytes));
        if (cluster == 0)
            throw fe_corrupt;
        const std::uint32_t offset = static_cast<std::uint32_t>(at % cluster_bytes);
        // Whole clusters of the cached run that nobody holds in the cache are
        // read in one transfer.
        const std::uint32_t k = static_cast<std::uint32_t>(at / cluster_bytes);
        // Valid because Position has just cached the run that holds cluster k. With run index 3,
        // length 6 and k = 5, 4 clusters remain in it.
        const std::uint32_t in_run = run_index_ + run_length_ - k;
        const std::uint32_t whole = std::min(in_run, (count - copied) / cluster_bytes);
        // If ReadUncached declines, the code below reads a single cluster through the cache and
        // the next round tries again.
        if (offset == 0 && whole > 1 &&
            fat().ReadUncached(fat().ClusterSector(cluster), whole * fat().sectors_per_cluster(), out + copied)) {
            copied += whole * cluster_bytes;
            *done = copied;
            continue;
        }
        const std::uint32_t n = std::min(count - copied, cluster_bytes - offset);
        block_handle block(fat(), fat().ClusterSector(cluster), fat().sectors_per_cluster());
        std::memcpy(out + copied, block.data() + offset, n);
        copied += n;
        *done = copied;
    }
}

void FATDriver::FATFile::Write(const void* buffer, std::uint64_t position, std::uint32_t count, std::uint32_t* done)
{
    if (count == 0)
        return;
    if (position > length_) {
        SetSize(position);  // a gap: refused
        return;
    }
    // Growth stops at Limit(), but a file that is already longer can still be overwritten up to
    // its length. A request that crosses the bound is shortened, and done tells how much was
    // written; one with no room at all fails.
    count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::max<std::uint64_t>(length_, Limit()) - position));
    if (count == 0)
        throw fe_write;
    FATDriver& driver = fat();
    const std::uint32_t cluster_bytes = driver.cluster_bytes();
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    std::uint32_t written = 0;
    while (written < count) {
        const std::uint64_t at = position + written;
        const std::uint32_t k = static_cast<std::uint32_t>(at / cluster_bytes);
        std::uint32_t cluster = Position(k);
        if (cluster == 0) {
            // Past the chain: only clusters beyond the length may be added.
            if (std::uint64_t{k} * cluster_bytes < length_)
                throw fe_corrupt;
            cluster = driver.AllocateCluster();
            // No run is cached, so the file has no clusters yet: k is 0 here, and the directory
            // entry, not a table entry, must point to the new cluster.
            if (run_length_ == 0) {
                directory.Probe(index);
                fatentry::set_first_cluster(Entry(), cluster);
                directory.MarkDirty(index);
                run_index_ = k;
                run_first_ = cluster;
                run_length_ = 1;
            } else {
                // Position returned 0 with the last run still cached, so this is the final cluster
                // of the chain. The new one already carries an end mark, so the chain is
                // terminated as soon as the link is set.
                driver.handler().SetEntry(run_first_ + run_length_ - 1, cluster);
                if (cluster == run_first_ + run_length_) {
                    ++run_length_;
                } else {
                    run_index_ += run_length_;
                    run_first_ = cluster;
                    run_length_ = 1;
                }
            }
            next_ = kEndOfChain;
            stale_ = true;
        }
        const std::uint32_t offset = static_cast<std::uint32_t>(at % cluster_bytes);
        const std::uint32_t n = std::min(count - written, cluster_bytes - offset);
        // A cluster overwritten whole, or begun at the end of the file, is
        // not read: what the write leaves of it becomes zeros.
        const bool fresh = n == cluster_bytes || (offset == 0 && at == length_);
        block_handle block(driver, driver.ClusterSector(cluster), driver.sectors_per_cluster(), fresh);
        driver.WriteProbe(block.start());
        std::memcpy(block.data() + offset, in + written, n);
        if (fresh && n < cluster_bytes)
            std::memset(block.data() + offset + n, 0, cluster_bytes - offset - n);
        block.mark_dirty();
        stale_ = true;
        written += n;
        *done = written;
        // Raised piece by piece, so that after a later failure the length covers just what was
        // written, and so that the next cluster again passes the at == length_ test.
        if (at + n > length_)
            length_ = static_cast<std::uint32_t>(at + n);
    }
}

void FATDriver::FATFile::SetSize(std::uint64_t length)
{
    if (length == length_)
        return;
    if (length > Limit())
        throw fe_write;
    if (length > length_)
        throw fe_not_supported;
    // Shrinking touches only the length; the surplus clusters stay in the chain until Commit frees
    // them.
    length_ = static_cast<std::uint32_t>(length);
    stale_ = true;
}

void FATDriver::FATFile::Commit()
{
    if (!stale_)
        return;
    FATDriver& driver = fat();
    directory.Probe(index);
    std::uint8_t* e = Entry();
    const std::uint64_t cluster_bytes = driver.cluster_bytes();
    // Rounded up: 10000 bytes in 4096-byte clusters need 3, so Position(2) is the last cluster to
    // keep and Position(3) the first to free.
    const std::uint64_t needed = (std::uint64_t{length_} + cluster_bytes - 1) / cluster_bytes;
    const std::uint32_t first = FirstCluster();
    if (needed == 0) {
        if (first != 0) {
            // The entry lets go of the chain before FreeChain runs, so it does not point at freed
            // clusters.
            fatentry::set_first_cluster(e, 0);
            directory.MarkDirty(index);
            ResetRuns();
            driver.FreeChain(first);
        }
    } else {
        const std::uint32_t last = Position(static_cast<std::uint32_t>(needed - 1));
        if (last == 0)
            throw fe_corrupt;
        const std::uint32_t after = Position(static_cast<std::uint32_t>(needed));
        if (after != 0) {
            // The chain is cut before its tail is freed, and the cached run is dropped because it
            // may reach into that tail.
            driver.handler().SetEntry(last, kEndOfChain);
            ResetRuns();
            driver.FreeChain(after);
        }
    }
    e = Entry();
    Processor::Put32(e + fatentry::kLength, length_);
    std::uint16_t date = 0, time = 0;
    std::uint8_t ten_ms = 0;
    if (fatentry::from_ms(CurrentTimeMs(), date, time, ten_ms)) {
        Processor::Put16(e + fatentry::kModifiedDate, date);
        Processor::Put16(e + fatentry::kModifiedTime, time);
        Processor::Put16(e + fatentry::kAccessedDate, date);
    }
    e[fatentry::kAttributes] |= fatentry::kArchive;
    directory.MarkDirty(index);
    // Cleared last: if a step above throws, the file stays stale and a later Commit tries again.
    stale_ = false;
}

void FATDriver::FATFile::SetTimes(std::uint64_t modified, std::uint64_t created, std::uint64_t accessed)
{
    // Commit stamps the current time on a stale file. Run first, it cannot overwrite the times set
    // below later on.
    Commit();
    directory.Probe(index);
    std::uint8_t* e = Entry();
    std::uint16_t date = 0, time = 0;
    std::uint8_t ten_ms = 0;
    // A time that from_ms cannot express leaves its field as it was.
    if (fatentry::from_ms(modified, date, time, ten_ms)) {
        Processor::Put16(e + fatentry::kModifiedDate, date);
        Processor::Put16(e + fatentry::kModifiedTime, time);
    }
    if (fatentry::from_ms(created, date, time, ten_ms)) {
        Processor::Put16(e + fatentry::kCreatedDate, date);
        Processor::Put16(e + fatentry::kCreatedTime, time);
        e[fatentry::kCreatedTenMs] = ten_ms;
    }
    if (fatentry::from_ms(accessed, date, time, ten_ms))
        Processor::Put16(e + fatentry::kAccessedDate, date);
    directory.MarkDirty(index);
}

// Takes a sector-aligned position below the length. With 512-byte sectors and 8 per cluster, 5120
// lies in cluster index 1, at sector 10 % 8 = 2 of it.
std::uint32_t FATDriver::FATFile::SectorAt(std::uint64_t position)
{
    const std::uint32_t sector_size = fat().sector_size();
    if (position >= length_ || position >= k4GiB || position % sector_size != 0)
        throw fe_end;
    const std::uint32_t cluster = Position(static_cast<std::uint32_t>(position / fat().cluster_bytes()));
    if (cluster == 0)
        throw fe_corrupt;
    return fat().ClusterSector(cluster) +
           static_cast<std::uint32_t>((position / sector_size) % fat().sectors_per_cluster());
}

// Moves the first n clusters of the file into one consecutive run and links the untouched rest of
// the chain behind it. The new chain is built completely before the directory entry is switched to
// it, and the old clusters are freed last.
void FATDriver::FATFile::MakeContiguous(std::int64_t length)
{
    if (length <= 0 || length_ == 0)
        return;
    FATDriver& driver = fat();
    const std::uint64_t cluster_bytes = driver.cluster_bytes();
    const std::uint64_t bytes = std::min<std::uint64_t>(static_cast<std::uint64_t>(length), length_);
    const std::uint32_t n = static_cast<std::uint32_t>((bytes + cluster_bytes - 1) / cluster_bytes);
    // Clusters 0 .. n-1 must exist; the one after is what the new run links to.
    if (Position(n - 1) == 0)
        throw fe_corrupt;
    const std::uint32_t after = Position(n);
    // Position(n) may have moved the cache to a later run; this call brings back the one holding
    // cluster n - 1. If that run starts at index 0, the first n clusters are already consecutive.
    Position(n - 1);
    if (run_index_ == 0 && run_length_ >= n)
        return;

    // A run of n free clusters, grown from the allocation window.
    FATHandler& handler = driver.handler();
    FreeRunCursor& window = driver.window_;
    const std::uint32_t clusters = driver.clusters();
    FreeRunCursor run{0, 0, driver.ValidCluster(window.search)};
    bool have = false;
    if (window.end > window.start) {
        run = window;
        have = true;
    }
    std::uint64_t passed = 0;
    // Checks the n clusters to be used against the table itself, since the window may be out of
    // date: AllocateCluster skips taken clusters only when it gets to them.
    auto all_free = [&](const FreeRunCursor& r) {
        for (std::uint32_t c = r.start; c < r.start + n; ++c)
            if (handler.GetEntry(c) != 0)
                return false;
        return true;
    };
    while (!have || run.end - run.start < n || !all_free(run)) {
        if (have && run.end - run.start >= n) {
            have = false;  // taken since it was found: look further
        }
        const std::uint32_t from = driver.ValidCluster(run.search);
        FreeRunCursor found{0, 0, from};
        if (!handler.FindFreeRun(found))
            throw fe_disk_full;
        // Distance searched, allowing for a wrap: from 900 to 100 with 1000 clusters is 100 + 1000
        // - 900 = 200. After more than two rounds there is no run long enough, although single
        // clusters may be free.
        passed += found.search > from ? found.search - from : found.search + clusters - from;
        if (passed > 2 * std::uint64_t{clusters})
            throw fe_disk_full;
        // A find that starts where the kept run ends extends it; any other replaces it, because
        // the clusters must be consecutive.
        if (have && found.start == run.end) {
            run.end = found.end;
        } else {
            run.start = found.start;
            run.end = found.end;
            have = true;
        }
        run.search = found.search;
    }
    const std::uint32_t start = run.start;
    // The window gives up the n clusters taken and keeps the rest of the run for later
    // allocations.
    window = FreeRunCursor{start + n, run.end, run.search};

    // Collect the old clusters before the chain changes.
    std::vector<std::uint32_t> old;
    old.reserve(n);
    // Position follows the directory entry and the table, both about to change, so the old numbers
    // could not be found afterwards.
    for (std::uint32_t k = 0; k < n; ++k)
        old.push_back(Position(k));

    for (std::uint32_t i = 0; i + 1 < n; ++i)
        handler.SetEntry(start + i, start + i + 1);
    // With n = 3, start 50 and the rest of the file at 20, the links become 50, 51, 52, 20.
    handler.SetEntry(start + n - 1, after != 0 ? after : kEndOfChain);
    directory.Probe(index);
    fatentry::set_first_cluster(Entry(), start);
    directory.MarkDirty(index);
    ResetRuns();

    for (std::uint32_t i = 0; i < n; ++i) {
        block_handle block(driver, driver.ClusterSector(old[i]), driver.sectors_per_cluster());
        // No bytes are copied here: the cached block of the old cluster is passed on with the
        // sector of its new one. Only then is the old entry cleared.
        driver.RekeyBlock(block.data(), driver.ClusterSector(start + i));
        handler.SetEntry(old[i], 0);
        // free_ is left alone, since n clusters were taken and n are given back.
        driver.NoteFreed(old[i]);
    }
}
