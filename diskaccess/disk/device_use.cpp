#include "diskaccess/device_use.h"

#include "diskaccess/disk.h"
#include "runtime/thread.h"
#include "disk/device_key.h"
#include "disk/device_use_tables.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// A real run's looks: at least six scans, 10 ms apart, over at least 80 ms
// (a loaded machine may keep a program that reopens the device away from
// the processor for tens of milliseconds), the second look half a second
// after the first. A probe (blkid, udev, a loop set-up that lost its race)
// is gone by then.
constexpr int kSettleMs = 500;
constexpr int kLookScans = 6;
constexpr int kLookMs = 80;
constexpr int kScanGapMs = 10;

std::atomic<bool> overrides_allowed{false};

thread_local da_device_use_scope* current_scope = nullptr;

// Bytes [first, first + count) of a device; count 0 runs to its end.
struct use_range {
    std::uint64_t first = 0;
    std::uint64_t count = 0;

    std::uint64_t end() const { return count == 0 ? UINT64_MAX : first + count; }
};

// The part of `a` inside `b`, relative to b's start; false when none.
bool use_intersect(const use_range& a, const use_range& b, use_range* out) {
    const std::uint64_t from = std::max(a.first, b.first);
    const std::uint64_t to = std::min(a.end(), b.end());
    if (from >= to)
        return false;
    out->first = from - b.first;
    out->count = to == UINT64_MAX ? 0 : to - from;
    return true;
}

// One device or file whose use makes the chosen range in use.
struct use_candidate {
    bool file = false;
    dev_t device = 0;  // a block device
    dev_t dev = 0;     // a file: its file system and inode
    ino_t ino = 0;
    std::string node;       // the name it goes by: /dev/NAME, or the path given
    std::string real_path;  // a file's
    bool gone = false;      // a file whose name is deleted: its users' names for it are shown
    bool by_name = false;   // a file where numbers may be missing (FUSE and its kin): told by its name too
    const use_block_device* entry = nullptr;
    use_range range;  // what of it is in the chosen range
};

bool use_matches(const use_identity& id, const use_candidate& c) {
    if (c.file) {
        const bool same_name = !id.text.empty() && (id.text == c.real_path || id.text == c.node);
        if (id.kind == use_identity::file && c.ino != 0 && id.dev == c.dev && id.ino == c.ino)
            return true;
        if (id.kind == use_identity::named)
            return same_name;
        // On FUSE and its kin one side may lack the numbers: the name the
        // kernel shows tells as well, deleted or not alike.
        return id.kind == use_identity::file && (id.by_name || c.by_name) && same_name && id.gone == c.gone;
    }
    if (id.kind == use_identity::block)
        return id.rdev == c.device;
    return id.kind == use_identity::named && id.text == c.node;
}

const use_candidate* use_match(const use_identity& id, const std::vector<use_candidate>& candidates) {
    for (const use_candidate& c : candidates)
        if (use_matches(id, c))
            return &c;
    return nullptr;
}

const use_candidate* use_match_device(dev_t device, const std::vector<use_candidate>& candidates) {
    for (const use_candidate& c : candidates)
        if (!c.file && c.device == device)
            return &c;
    return nullptr;
}

// Whether a candidate stands for what one already found does: the same
// device, or the same file (by its inode where known, else by its name).
bool use_reached(const use_candidate& c, const std::vector<use_candidate>& found) {
    if (!c.file)
        return use_match_device(c.device, found) != nullptr;
    for (const use_candidate& f : found) {
        if (!f.file)
            continue;
        if (c.ino != 0 ? f.dev == c.dev && f.ino == c.ino : f.ino == 0 && f.real_path == c.real_path)
            return true;
    }
    return false;
}

}  // namespace

struct da_device_use_snapshot::state {
    explicit state(const da_device_use_sources& sources) : tables(sources) {
        first = tables.look();
        first_done = std::chrono::steady_clock::now();
    }

    // The devices and files whose use makes [range] of `path` in use: the
    // device and its partitions in the range, every loop device over one of
    // them (or over the file) in the range, and so on down; a partition's
    // whole disk over the partition's bytes; and what a loop
    // device (or a partition of one) shows those bytes of, its backing file
    // or device, with every other loop device over them.
    // `unsure` is set to a loop device that could not be asked in time what
    // it shows, where it may be one of them or over one of them.
    std::vector<use_candidate> candidates(const std::string& path, use_range range,
                                          const use_block_device** unsure);
    // The second look, taken once, a settling time after the first.
    const use_look& second_look();

    use_tables tables;
    use_look first;
    std::chrono::steady_clock::time_point first_done;
    std::mutex mutex;  // the tables' caches and the second look
    std::optional<use_look> second;
};

std::vector<use_candidate> da_device_use_snapshot::state::candidates(const std::string& path, use_range range,
                                                                    const use_block_device** unsure) {
    std::vector<use_candidate> out;
    *unsure = nullptr;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return out;
    std::deque<use_candidate> queue;
    use_candidate start;
    start.range = range;
    if (S_ISBLK(st.st_mode)) {
        start.device = st.st_rdev;
        start.entry = tables.device(st.st_rdev);
        // Without sysfs the device is still known by its number.
        start.node = start.entry ? "/dev/" + start.entry->name : path;
    } else if (S_ISREG(st.st_mode)) {
        start.file = true;
        start.dev = st.st_dev;
        start.ino = st.st_ino;
        start.node = path;
        char* real = ::realpath(path.c_str(), nullptr);
        start.real_path = real ? real : path;
        std::free(real);
        start.by_name = !tables.may_look_at_path(start.real_path);
    } else {
        return out;
    }
    queue.push_back(start);
    while (!queue.empty()) {
        use_candidate c = queue.front();
        queue.pop_front();
        if (use_reached(c, out))
            continue;  // reached twice: a loop over a loop of itself, or a file from its loop devices
        out.push_back(c);
        if (!c.file && c.entry) {
            const use_block_device* loop = c.entry;
            std::uint64_t base = 0;
            if (loop->partition && loop->disk < tables.devices().size()) {
                base = loop->start;
                loop = &tables.devices()[loop->disk];
            }
            const use_identity& backing = loop->backing;
            if (loop->loop && (backing.kind == use_identity::block || backing.kind == use_identity::file ||
                               (backing.kind == use_identity::named && !backing.text.empty()))) {
                use_candidate b;
                b.range.first = loop->loop_offset + base + c.range.first;
                b.range.count = c.range.count != 0 ? c.range.count : c.entry->size;
                if (backing.kind == use_identity::block) {
                    b.device = backing.rdev;
                    b.entry = tables.device(backing.rdev);
                    b.node = b.entry ? "/dev/" + b.entry->name : backing.text;
                } else {
                    b.file = true;
                    b.dev = backing.dev;
                    b.ino = backing.ino;
                    b.node = b.real_path = backing.text;
                    b.gone = loop->backing_gone;
                    b.by_name = backing.by_name;
                }
                queue.push_back(b);
            }
        }
        if (!c.file && c.entry && c.entry->partition && c.entry->disk < tables.devices().size()) {
            // A partition named for itself (given as the disk): whoever
            // holds or mounts its whole disk reaches its bytes too.
            const use_block_device& whole = tables.devices()[c.entry->disk];
            const std::uint64_t left = c.entry->size > c.range.first ? c.entry->size - c.range.first : 1;
            use_candidate w;
            w.device = whole.device;
            w.entry = &whole;
            w.node = "/dev/" + whole.name;
            w.range.first = c.entry->start + c.range.first;
            w.range.count = c.range.count != 0 ? c.range.count : left;
            queue.push_back(w);
        }
        if (!c.file && c.entry) {
            for (std::size_t index : c.entry->parts) {
                const use_block_device& part = tables.devices()[index];
                use_candidate p;
                if (!use_intersect(c.range, {part.start, part.size}, &p.range))
                    continue;
                p.device = part.device;
                p.entry = &part;
                p.node = "/dev/" + part.name;
                queue.push_back(p);
            }
        }
        for (const use_block_device& loop : tables.devices()) {
            if (!loop.loop || !use_matches(loop.backing, c))
                continue;
            use_candidate l;
            const use_range shown{loop.loop_offset, loop.size};
            if (loop.size == 0 || !use_intersect(c.range, shown, &l.range))
                continue;
            l.device = loop.device;
            l.entry = &loop;
            l.node = "/dev/" + loop.name;
            queue.push_back(l);
        }
    }
    // A loop device that could not be asked in time what it shows may be
    // over any file that lies where the kernel does not answer for it
    // (that is what kept the question waiting): it leaves those files, and
    // itself and what lies on it, unsure. A device node is not looked for
    // on such a file system.
    for (const use_block_device& loop : tables.devices()) {
        if (!loop.loop || !loop.backing_unsure)
            continue;
        for (const use_candidate& c : out) {
            const bool itself = c.entry == &loop ||
                                (c.entry && c.entry->partition && c.entry->disk < tables.devices().size() &&
                                 &tables.devices()[c.entry->disk] == &loop);
            if (itself || (c.file && c.by_name)) {
                *unsure = &loop;
                return out;
            }
        }
    }
    return out;
}

const use_look& da_device_use_snapshot::state::second_look() {
    if (!second) {
        const auto due = first_done + std::chrono::milliseconds(tables.sources().settle_ms);
        std::this_thread::sleep_until(due);
        second = tables.look();
    }
    return *second;
}

da_device_use_snapshot::da_device_use_snapshot(const da_device_use_sources& sources)
    : state_(std::make_unique<state>(sources)) {}

da_device_use_snapshot::~da_device_use_snapshot() = default;

da_device_use da_device_use_snapshot::find(const std::string& path, std::uint64_t first,
                                           std::uint64_t count) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    use_tables& tables = state_->tables;
    da_device_use use;
    const use_block_device* unsure = nullptr;
    const std::vector<use_candidate> candidates = state_->candidates(path, {first, count}, &unsure);
    if (candidates.empty())
        return use;
    // What is in use goes by its name; a file whose name is deleted, by the
    // name its user gives it, else as the kernel marks it.
    auto shown = [&](const use_candidate* c, const std::string& users_name = {}) {
        if (!c->gone)
            return c->node;
        return !users_name.empty() && users_name[0] == '/' ? users_name : c->node + " (deleted)";
    };

    // A mount by device number (the kernel's own and FUSE block mounts) or
    // by a source that names the device or the image file.
    for (const use_mount& m : tables.mounts()) {
        const use_candidate* hit = use_match_device(m.device, candidates);
        if (!hit)
            hit = use_match(m.source, candidates);
        if (!hit)
            continue;
        use.kind = da_device_use::mounted;
        use.device = shown(hit, m.source.text);
        use.where = m.point;
        use.fs_type = m.type;
        return use;
    }
    for (const use_identity& swap : tables.swaps()) {
        if (const use_candidate* hit = use_match(swap, candidates)) {
            use.kind = da_device_use::swap;
            use.device = shown(hit, swap.text);
            return use;
        }
    }
    for (const use_candidate& c : candidates) {
        if (!c.entry || c.entry->holders.empty())
            continue;
        use.kind = da_device_use::held;
        use.device = c.node;
        use.where = "/dev/" + c.entry->holders.front();
        return use;
    }

    // A process holds the device when both looks see it open: one that
    // opens it only for a moment does not.
    // The name is the process's own for the file, where one of its ways
    // to it gives one.
    auto opened = [&](const use_look& look, long pid, std::string* name = nullptr) -> const use_candidate* {
        const auto files = look.open.find(pid);
        if (files == look.open.end())
            return nullptr;
        const use_candidate* found = nullptr;
        for (const use_identity& id : files->second) {
            const use_candidate* hit = use_match(id, candidates);
            if (!hit || (found && hit != found))
                continue;
            found = hit;
            if (!name || !id.text.empty()) {
                if (name)
                    *name = id.text;
                break;
            }
        }
        return found;
    };
    bool blind = state_->first.blind_pid >= 0;
    long blind_pid = state_->first.blind_pid;
    for (const auto& [pid, files] : state_->first.open) {
        if (!opened(state_->first, pid))
            continue;
        const use_look& again = state_->second_look();
        std::string name;
        const use_candidate* hit = opened(again, pid, &name);
        if (!hit)
            continue;
        use.kind = da_device_use::open;
        use.device = shown(hit, name);
        use.where = tables.program(pid);
        use.pid = pid;
        return use;
    }
    if (state_->second && state_->second->blind_pid >= 0 && !blind) {
        blind = true;
        blind_pid = state_->second->blind_pid;
    }
    if (blind || unsure) {
        // What could not be told about is the device asked about.
        use.kind = da_device_use::unknown;
        use.device = shown(&candidates.front());
        use.pid = blind ? blind_pid : 0;
        if (!blind)
            use.where = "/dev/" + unsure->name;
    }
    return use;
}

da_device_use da_device_use_snapshot::find(const stddisk* disk, da_sector first, da_sector count) const {
    if (!disk || disk->device_path.empty() || disk->sector_size == 0)
        return {};
    const std::uint64_t size = disk->sector_size;
    return find(disk->device_path, first * size, count * size);
}

void da_allow_device_use_overrides(bool allow) { overrides_allowed.store(allow); }

da_device_use_sources da_device_use_sources::from_environment() {
    da_device_use_sources sources;
    if (overrides_allowed.load()) {
        auto from = [](const char* variable, std::string& value) {
            const char* text = std::getenv(variable);
            if (text != nullptr && *text != '\0')
                value = text;
        };
        from("WIPER_MOUNTINFO", sources.mountinfo);
        from("WIPER_SWAPS", sources.swaps);
        from("WIPER_BLOCK_CLASS", sources.block_class);
        from("WIPER_PROC", sources.proc);
        std::string wait;
        from("WIPER_LOOP_STATUS_MS", wait);
        char* end = nullptr;
        const long ms = std::strtol(wait.c_str(), &end, 10);
        if (!wait.empty() && *end == '\0' && ms >= 0 && ms <= INT_MAX)
            sources.loop_status_ms = static_cast<int>(ms);
    }
    sources.self_pid = static_cast<long>(::getpid());
    sources.settle_ms = kSettleMs;
    sources.look_scans = kLookScans;
    sources.look_ms = kLookMs;
    sources.scan_gap_ms = kScanGapMs;
    return sources;
}

da_device_use da_find_device_use(const std::string& path, std::uint64_t first, std::uint64_t count,
                                 const da_device_use_sources& sources) {
    return da_device_use_snapshot(sources).find(path, first, count);
}

// --- scopes and guards ------------------------------------------------------------------------

da_device_key da_device_key_of(const stddisk* disk) {
    da_device_key key;
    if (!disk)
        return key;
    if (disk->device_path.empty()) {
        key.address = disk;
        return key;
    }
    struct stat st {};
    if (::stat(disk->device_path.c_str(), &st) != 0) {
        key.kind = da_device_key::named;
        key.name = disk->device_path;
    } else if (S_ISBLK(st.st_mode)) {
        key.kind = da_device_key::block;
        key.dev = st.st_rdev;
    } else {
        key.kind = da_device_key::file;
        key.dev = st.st_dev;
        key.ino = st.st_ino;
    }
    return key;
}

// One range a writing action guarded, held to the device it lies on.
struct da_guarded_range {
    da_device_key key;
    std::string path;  // the disk's, for the looks again
    std::uint32_t sector_size = 0;
    da_sector first = 0;
    da_sector count = 0;  // 0: the whole disk
    da_device_use use;    // what the latest look found in it
};

namespace {

// A range [first, first + count) of a disk; count 0 runs to its end.
da_sector guard_end(da_sector first, da_sector count) {
    const da_sector max = std::numeric_limits<da_sector>::max();
    return count == 0 || count > max - first ? max : first + count;
}


// The books' ranges and their `open` flags are changed and read under it.
std::mutex guards_mutex;

da_device_use find_range(const da_device_use_snapshot& snapshot, const da_guarded_range& range) {
    if (range.path.empty() || range.sector_size == 0)
        return {};
    const std::uint64_t size = range.sector_size;
    return snapshot.find(range.path, range.first * size, range.count * size);
}

}  // namespace

struct da_device_use_scope::book : Processor::ThreadHandOver {
    bool open = true;  // false once the action ended
    std::vector<da_guarded_range> ranges;

    // Whether one range here holds [first, end) of the device with no use found.
    bool frees(const da_device_key& key, da_sector first, da_sector end) const {
        if (!open)
            return false;
        for (const da_guarded_range& range : ranges)
            if (range.key == key && range.first <= first && end <= guard_end(range.first, range.count) &&
                !range.use)
                return true;
        return false;
    }
};

da_device_use_scope::da_device_use_scope(mode_t mode) : outer_(current_scope), mode_(mode) {
    if (mode_ == writing && outer_) {
        da_device_use_scope* owner = outer_->joined_ ? outer_->joined_ : outer_;
        if (owner->mode_ == writing)
            joined_ = owner;
    }
    if (!joined_) {
        if (mode_ == writing) {
            snapshot_ = std::make_shared<da_device_use_snapshot>(da_device_use_sources::from_environment());
            book_ = std::make_shared<book>();
        }
        // The threads this action starts write under its guard; those of a
        // reading action under none.
        handed_before_ = Processor::SetHandOver(book_);
    }
    current_scope = this;
}

da_device_use_scope::~da_device_use_scope() {
    current_scope = outer_;
    if (joined_)
        return;
    Processor::SetHandOver(std::move(handed_before_));
    if (book_) {
        // A worker that outlives its action writes nothing more.
        std::lock_guard<std::mutex> hold(guards_mutex);
        book_->open = false;
    }
}

da_device_use_scope* da_device_use_scope::owner() { return joined_ ? joined_ : this; }

void da_device_use_scope::renew() {
    da_device_use_scope* o = owner();
    if (o->mode_ != writing)
        return;
    o->snapshot_ = std::make_shared<da_device_use_snapshot>(da_device_use_sources::from_environment());
    std::vector<da_guarded_range> looked;
    {
        std::lock_guard<std::mutex> hold(guards_mutex);
        looked = o->book_->ranges;
    }
    for (da_guarded_range& range : looked)
        range.use = find_range(*o->snapshot_, range);
    std::lock_guard<std::mutex> hold(guards_mutex);
    o->book_->ranges = std::move(looked);
}

void da_device_use_scope::prepare(const stddisk* disk, da_sector first, da_sector count) {
    const da_device_use_scope* o = owner();
    if (o->snapshot_)
        o->snapshot_->find(disk, first, count);
}

da_device_use da_device_use_scope::guard(const stddisk* disk, da_sector first, da_sector count) {
    da_device_use_scope* o = owner();
    if (o->mode_ != writing || !o->snapshot_ || !disk) {
        da_device_use refused;
        refused.kind = da_device_use::unknown;
        return refused;
    }
    da_guarded_range range;
    range.key = da_device_key_of(disk);
    range.path = disk->device_path;
    range.sector_size = disk->sector_size;
    range.first = first;
    range.count = count;
    range.use = find_range(*o->snapshot_, range);
    std::lock_guard<std::mutex> hold(guards_mutex);
    // The same range named again is looked at once.
    for (da_guarded_range& known : o->book_->ranges)
        if (known.key == range.key && known.first == first && known.count == count) {
            known.use = range.use;
            return range.use;
        }
    o->book_->ranges.push_back(range);
    return range.use;
}

bool da_device_use_looks() {
    const da_device_use_scope* scope = current_scope;
    if (!scope)
        return true;
    const da_device_use_scope* owner = scope->joined_ ? scope->joined_ : scope;
    return owner->mode_ != da_device_use_scope::reading;
}

da_device_use da_disk_use(const stddisk* disk, da_sector first, da_sector count) {
    if (const da_device_use_scope* scope = current_scope) {
        if (!da_device_use_looks())
            return {};
        const da_device_use_scope* owner = scope->joined_ ? scope->joined_ : scope;
        return owner->snapshot_->find(disk, first, count);
    }
    return da_device_use_snapshot(da_device_use_sources::from_environment()).find(disk, first, count);
}

bool da_write_guarded(const stddisk* disk, da_sector first, da_sector count) {
    if (!disk || count == 0)
        return false;
    const da_device_key key = da_device_key_of(disk);
    const da_sector end = guard_end(first, count);
    // A thread inside an action answers for its own guard only; a worker,
    // with no scope of its own, for the guard its action handed over.
    std::shared_ptr<Processor::ThreadHandOver> handed;
    const da_device_use_scope::book* book = nullptr;
    if (da_device_use_scope* scope = current_scope) {
        book = scope->owner()->book_.get();
    } else {
        handed = Processor::CurrentHandOver();
        book = dynamic_cast<const da_device_use_scope::book*>(handed.get());
    }
    std::lock_guard<std::mutex> hold(guards_mutex);
    return book && book->frees(key, first, end);
}
