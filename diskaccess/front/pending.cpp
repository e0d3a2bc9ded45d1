/*
 * Estimates how long the operations of a commit will take and queues them in one process-wide
 * list. A holder is first frozen into a copy, the copy is reduced to sector counts and a speed,
 * and the amount is roughly the milliseconds needed to transfer those sectors. User operations
 * skip the estimate and take their amount from a hook. The list owns its records until
 * da_pending_clear deletes them.
 */
#include "front/pending.h"

#include "disk/da_list.h"
#include "diskaccess/front.h"
#include "front/fs_info.h"
#include "diskaccess/hooks.h"
#include "tables/volume_lock.h"
#include "front/front_context.h"

#include <algorithm>

namespace {

da_list<da_pending_op> pending;

using i64 = std::int64_t;

std::uint32_t count_tables(const stddisk* d) {
    std::uint32_t n = 0;
    for (holder* h = d->holders.first; h; h = h->next)
        if (h->is_table())
            ++n;
    return n;
}

// Sectors the file system uses.
std::uint64_t used_sectors(const da_holder_copy* c) {
    if (!c)
        return 0;
    const std::uint64_t free = c->params.freeBlocks * c->params.blockSize;
    // Free space larger than the file system gives 0 instead of wrapping around; 1000 sectors with
    // 100 free blocks of 4 sectors leave 600.
    return c->params.fsSize > free ? c->params.fsSize - free : 0;
}

struct copy_figures {
    std::uint64_t U = 0, T = 0, speed = 1, sector = 512, start = 0, fs = 0, whole = 0;
    const stddisk* disk = nullptr;
};

copy_figures figures(const da_holder_copy* c) {
    copy_figures f;
    if (!c)
        return f;
    f.U = used_sectors(c);
    f.T = 2ull * c->table_holders;
    f.speed = c->speed ? c->speed : 1;
    f.sector = c->disk_sector_size ? c->disk_sector_size : 512;
    f.start = c->params.start;
    f.fs = c->params.fsSize;
    f.whole = c->count;
    f.disk = c->disk;
    return f;
}

// Both ends are inclusive, so areas that merely touch do not overlap: 0 to 9 and 10 to 19 fail the
// second test, 10 <= 9.
bool fs_overlap(i64 s1, i64 n1, i64 s2, i64 n2) { return s1 <= s2 + n2 - 1 && s2 <= s1 + n1 - 1; }

std::uint64_t time_of(std::uint64_t sectors, std::uint64_t sector_size, std::uint64_t speed) {
    // The result is in milliseconds because the speed is in bytes per second: 2048 sectors of 512
    // bytes at 1048576 bytes per second give 1000. The speed must not be zero, which figures()
    // ensures.
    return sectors * sector_size * 1000 / speed;
}

}  // namespace

// Takes the values as they are now, so a later change of the holder's place or letters does not
// reach the copy; the disk pointer still refers to the live disk. Without a holder the fields keep
// their defaults.
da_holder_copy::da_holder_copy(const holder* h, const resizer::PartitionParameters* given) {
    if (!h)
        return;
    disk = h->get_disk();
    disk_name = disk ? disk->handle() : 0;
    first = h->first;
    count = h->count;
    identity = h->identity();
    entry_index = h->entry_index;
    primary = h->is_primary() ? 1 : 0;
    for (std::uint32_t s = 0; s < 8; ++s) {
        letters[s] = h->letter_in_scheme(s);
        letter_words[s] = h->letter_word(s);
    }
    for (std::uint32_t s = 0; s < 3; ++s)
        numbers[s] = h->number_in_scheme(s);
    if (disk) {
        speed = disk->speed ? disk->speed : 1;
        disk_sector_size = disk->sector_size;
        table_holders = count_tables(disk);
    }
    active = h->is_primary() && h->is_active() ? 1 : 0;
    hidden = h->hidden_state();
    type = da_holder_type_or_default(h);
    class_flag = h->has_entry() ? 1 : 0;
    if (given)
        params = *given;
    else if (const virt_fs* v = da_get_virt_fs(h))
        params = v->params;
}

std::uint64_t da_operation_amount(std::uint32_t code, const da_holder_copy* c1, const da_holder_copy* c2,
                                  const da_holder_copy* c3, std::uint64_t a, std::uint64_t b) {
    copy_figures f1 = figures(c1), f2 = figures(c2), f3 = figures(c3);
    // A file system that cannot be used is copied whole.
    const bool raw = c2 && (c2->params.fsIndex == 0 || c2->params.lastError) && b == 0;
    if (raw) {
        f1.U = f1.whole;
        f2.U = f2.whole;
    }
    const std::uint64_t G = raw ? f2.T + 137 : f2.T + f2.U;
    std::uint64_t S1 = 0, S2 = 0, S3 = 0, S4 = 0, S5 = 0, S6 = 0, SI = 0;
    switch (code) {
    case 2: S5 = 1; S6 = 1; break;
    case 49: S6 = 1; break;
    case 11: S1 = f1.U; S3 = f3.U; S5 = f2.T; S6 = f2.T + f2.U; break;
    case 13: S5 = f2.T; S6 = G; break;
    case 14: case 46: case 50: case 62: case 67: S1 = f1.T; S2 = f1.T; break;
    // With a as the last sector the disk has a + 1 sectors, so a = 999 and 2 passes give 2001.
    case 34: S6 = (a + 1) * b + 1; break;
    case 38: S1 = 63; S5 = 1; S6 = 63; break;
    case 65: S2 = (c1 ? c1->count : 0) * b; break;
    case 69: S1 = f1.U; S6 = f2.U; break;
    case 70: S1 = f1.T; S2 = f1.T; S5 = f2.T; S6 = G; break;
    case 91: S5 = f2.T + 1; S6 = f2.T + 1; break;
    case 36: case 98: case 101:
        // Without a sector count the used sectors of the first copy stand in; 98 and 101 count
        // them a second time at the image job's rate.
        S1 = a ? a : f1.U;
        if (code != 36)
            SI = S1;
        break;
    case 9: {
        i64 J = static_cast<i64>(f1.U), B = static_cast<i64>(f3.U), I = static_cast<i64>(f2.U);
        const i64 s1 = static_cast<i64>(f1.start), n1 = static_cast<i64>(f1.fs);
        const i64 s2 = static_cast<i64>(f2.start), n2 = static_cast<i64>(f2.fs);
        const i64 s3 = static_cast<i64>(f3.start), n3 = static_cast<i64>(f3.fs);
        const i64 E2 = s2 + n2 - 1;
        // Only the part of the old file system outside the new one moves.
        if (!raw && c1 && c2 && f1.disk == f2.disk && fs_overlap(s1, n1, s2, n2))
            J = I = std::max(s2, s1) + n1 - std::min(E2, s1 + n1 - 1) - 1;
        if (c3 && c2 && f3.disk == f2.disk && fs_overlap(s3, n3, s2, n2)) {
            // This is the size minus the overlap: an old file system at 100 to 149 against a new
            // one at 120 to 219 gives 120 + 50 - 149 - 1 = 20, the sectors before 120.
            B = std::max(s2, s3) + n3 - std::min(E2, s3 + n3 - 1) - 1;
            I += B;
        }
        auto clamp = [](i64 v, std::uint64_t U) {
            // Keeps a count between a tenth of the used sectors and all of them: with 1000 used,
            // 20 becomes 100 and 5000 becomes 1000.
            v = std::min(v, static_cast<i64>(U));
            return std::max(v, static_cast<i64>(U / 10));
        };
        J = clamp(J, f1.U);
        B = clamp(B, f3.U);
        I = clamp(I, f2.U);
        I = std::max(I, static_cast<i64>(G));
        S1 = f1.T + J; S2 = f1.T; S3 = f3.T + B; S4 = f3.T; S5 = f2.T; S6 = f2.T + I;
        break;
    }
    default: return 1;
    }
    std::uint64_t sum = time_of(S1 + S2, f1.sector, f1.speed) + time_of(S3 + S4, f3.sector, f3.speed) +
                        time_of(S5 + S6, f1.sector, f2.speed);
    if (SI) {
        const std::uint32_t word = da_image_job_word();
        sum += word ? SI * f1.sector * 1000 / word : SI * f1.sector * 1000;
    }
    return sum ? sum : 1;
}

da_pending_op* da_estimate_operation(std::uint32_t code, std::unique_ptr<da_holder_copy> first,
                                     std::unique_ptr<da_holder_copy> second, std::unique_ptr<da_holder_copy> third,
                                     std::uint64_t a, std::uint64_t b) {
    auto* op = new da_pending_op;
    op->code = code;
    // The amount must be worked out before the copies are moved into the record, since get() would
    // return null afterwards.
    op->amount = da_operation_amount(code, first.get(), second.get(), third.get(), a, b);
    if (code == 34 || code == 65)
        op->argument = b;
    op->copies[0] = std::move(first);
    op->copies[1] = std::move(second);
    op->copies[2] = std::move(third);
    op->ignored_dismounts = da_ignored_dismounts();
    pending.push_back(op);
    return op;
}

da_pending_op* da_record_user_operation(std::uint32_t serial, da_value argument) {
    auto* op = new da_pending_op;
    op->code = 64;
    op->argument = argument;
    op->amount = 0;
    // The hook receives pointers into the record, so it can replace the argument as well as fill
    // in the ids and the amount.
    if (da_get_user_op_size_hook())
        da_call_user_op_size_hook(serial, &op->previous_id, &op->id, &op->argument, &op->amount);
    op->ignored_dismounts = da_ignored_dismounts();
    pending.push_back(op);
    return op;
}

da_pending_op* da_pending_first() { return pending.first; }

std::uint32_t da_pending_count() { return static_cast<std::uint32_t>(pending.count()); }

void da_pending_clear() {
    // The iterator has to leave the list before the records are deleted, or it could be left
    // pointing at freed memory.
    da_pending_iterator_reset();
    pending.delete_all();
}
