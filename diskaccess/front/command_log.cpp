#include "front/command_log.h"

#include "disk/in_use_question.h"
#include "front/image_computer.h"

#include "disk/cancel_flag.h"
#include "disk/computer.h"
#include "diskaccess/da_init.h"
#include "diskaccess/da_param.h"
#include "diskaccess/front.h"
#include "front/partition_edit.h"
#include "front/fs_info.h"
#include "tables/holder_list.h"
#include "tables/table_refresh.h"
#include "diskaccess/hooks.h"
#include "front/pending.h"
#include "disk/volume.h"
#include "tables/volume_lock.h"
#include "front/front_context.h"
#include "front/front_selection.h"

#include <cstring>
#include <iterator>
#include <list>
#include <string>
#include <vector>

namespace {

bool in(std::uint32_t code, std::uint32_t low, std::uint32_t high) { return code >= low && code <= high; }

// Codes whose argument is a text: the entry keeps its own copy, so the
// client's buffer may go away and a replay passes the same text.
bool owns_text(std::uint32_t code) { return code == DA_LABEL || code == DA_EDIT_MERGE_NAME; }

struct owned_value {
    std::uint32_t code = 0;
    da_value value = 0;
    std::vector<std::uint8_t> text;  // label bytes, or UTF-16 units with their terminator

    owned_value(std::uint32_t c, da_value v) : code(c), value(v) {
        if (!owns_text(c) || v == 0)
            return;
        if (c == DA_LABEL) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(v);
            text.assign(p, p + 64);
        } else {
            const auto* p = reinterpret_cast<const char16_t*>(v);
            std::size_t n = 0;
            while (p[n])
                ++n;
            text.resize((n + 1) * sizeof(char16_t));
            std::memcpy(text.data(), p, text.size());
        }
        value = reinterpret_cast<da_value>(text.data());
    }
    owned_value(const owned_value&) = delete;
    owned_value& operator=(const owned_value&) = delete;
};

struct log_entry : owned_value {
    log_entry(std::uint32_t c, da_value v, std::uint32_t s) : owned_value(c, v), serial(s) {}
    std::uint32_t serial;
};

using log_list = std::list<log_entry>;

log_list entries;
log_list::iterator cursor = entries.end();  // end(): everything applies
std::uint32_t next_serial = 1;
bool replaying = false;
std::uint32_t replay_serial = 0;
bool commit_cancelled = false;

std::list<owned_value> stack;

bool cursor_none() { return cursor == entries.end(); }

// Removing an entry releases what it owns; a queued user operation is told.
void remove_entry(log_list::iterator it) {
    if (it->code == DA_QUEUE_USER_OPERATION)
        da_call_user_op_release_hook(it->serial);
    if (cursor == it)
        cursor = entries.end();
    entries.erase(it);
}

void remove_from(log_list::iterator it) {
    if (it == entries.end())
        return;
    for (;;) {
        auto last = std::prev(entries.end());
        const bool stop = last == it;
        remove_entry(last);
        if (stop)
            return;
    }
}

void model_changed() {
    da_pending_clear();
    da_ctx().model_current = 0;
}

std::uint32_t selector_of(std::uint32_t code) {
    switch (code) {
    case DA_ACTIVE: case DA_HIDE: case DA_LABEL: case DA_PARTITION_TYPE: case DA_ENTRY_INDEX: return DA_HOLDER;
    case DA_DISK_STATE2: return DA_DISK;
    default: return 0;
    }
}

// Setting the same attribute of the same object again replaces the first
// setting (and a checkpoint between the two goes with it).
void compact(std::uint32_t code) {
    const std::uint32_t selector = selector_of(code);
    if (!selector || entries.size() < 3)
        return;
    auto last = std::prev(entries.end());
    if (last->code != selector)
        return;
    auto it = std::prev(last);
    if (it->code == DA_CHECKPOINT) {
        if (it == entries.begin())
            return;
        --it;
    }
    if (it->code != code || it == entries.begin())
        return;
    auto chosen = std::prev(it);
    if (chosen->code != selector || chosen->value != last->value)
        return;
    remove_from(it);
}

void for_each_partition(void (*fn)(holder*)) {
    for (da_computer* c = da_computers().first; c; c = c->next)
        for (stddisk* d = c->disks.first; d; d = d->next)
            for (holder* h = d->holders.first; h;) {
                holder* next = h->next;
                if (h->is_partition())
                    fn(h);
                h = next;
            }
}

bool holds_lock(holder* h) {
    vol_handler* v = h->volume();
    return v && v->lock_state != 0;
}

// Before a replay the volumes that operations marked are locked for real.
void lock_marked_volumes() {
    for_each_partition([](holder* h) {
        if (!holds_lock(h))
            return;
        h->lock_volume(LOCK_WRITING, true);
        h->unlock_volume(LOCK_DISMOUNT);
    });
}

void end_open_edit() {
    if (!da_ctx().edit.open)
        return;
    da_command_outcome end{DA_END_EDIT, 0};
    da_edit_end(end);
}

void unlogged_from_init_flags() { da_ctx().unlogged = (da_context_init_flags() & 0x100) ? 0 : 1; }

da_value append_from_front(std::uint32_t code, da_value argument) {
    // A replay runs the logged commands again: they keep their entries.
    if (replaying)
        return replay_serial;
    da_log_cut_at_cursor();
    if (entries.empty() && !da_ctx().no_lock_refresh)
        da_unlock_all_volumes(2, nullptr);
    return da_log_append(code, argument);
}

std::uint32_t count_log() { return da_log_length(); }
std::uint32_t count_stack() { return da_settings_depth(); }

// Redo: from the cursor (the checkpoint it rests on counts as passed) to
// the (count+1)-th checkpoint after it, or the end when there are fewer.
log_list::iterator forward_target(std::uint32_t count) {
    std::uint32_t seen = 0;
    for (auto it = std::next(cursor); it != entries.end(); ++it)
        if (it->code == DA_CHECKPOINT && seen++ == count)
            return it;
    return entries.end();
}

// Runs one logged command again.
void replay(const log_entry& e) {
    replay_serial = e.serial;
    da_command(e.code, e.value);
}

}  // namespace

void da_command_log_install() {
    da_set_log_append(append_from_front);
    da_set_log_counters(count_log, count_stack);
}

std::uint32_t da_log_append(std::uint32_t code, da_value argument) {
    compact(code);
    std::uint32_t serial = next_serial++;
    if (serial == 0)  // 0 means "no entry" to the hooks
        serial = next_serial++;
    entries.emplace_back(code, argument, serial);
    if (cursor_none())
        cursor = entries.end();
    return serial;
}

void da_log_cut_at_cursor() {
    remove_from(cursor);
    cursor = entries.end();
    model_changed();
}

void da_log_clear() {
    while (!entries.empty())
        remove_entry(std::prev(entries.end()));
    cursor = entries.end();
    model_changed();
    stack.clear();
}

namespace {
// The even-identity counter as it was when the model was last read from the
// disks: every replay starts from it, so partitions that operations make get
// the same identities in every rebuild.
std::uint32_t model_stamp = 0;
bool model_stamp_saved = false;
}  // namespace

void da_save_model_stamp() {
    model_stamp = saved_even_identity();
    model_stamp_saved = true;
}

void da_restore_model_stamp() {
    if (model_stamp_saved)
        restore_even_identity(model_stamp);
}

void da_reread_model() {
    model_from_real();
    restore_letter_masks();
    da_restore_model_stamp();
    da_refresh_holders(true);
}

void da_reset_model() {
    da_log_clear();
    da_reread_model();
    da_unlock_all_volumes(7, nullptr);
    da_set_mode(false, 0, false);
    unlogged_from_init_flags();
}

void da_log_step(bool forward, bool to_end, std::uint32_t count) {
    if (to_end) {
        cursor = forward ? entries.end() : entries.begin();
    } else if (!forward) {
        // The (count+1)-th checkpoint before the cursor, if there are that many.
        std::uint32_t seen = 0;
        for (auto it = cursor; it != entries.begin();) {
            --it;
            if (it->code == DA_CHECKPOINT && ++seen == count + 1) {
                cursor = it;
                break;
            }
        }
    } else if (!cursor_none()) {
        cursor = forward_target(count);
    }
    model_changed();
    da_rebuild_if_needed(1);
}

bool da_log_at_limit(bool forward) {
    if (forward)
        return cursor_none();
    for (auto it = cursor; it != entries.begin();) {
        --it;
        if (it->code == DA_CHECKPOINT)
            return false;
    }
    return true;
}

std::uint32_t da_log_checkpoint_value(bool forward, std::uint32_t count) {
    if (!forward) {
        std::uint32_t seen = 0;
        for (auto it = cursor; it != entries.begin();) {
            --it;
            if (it->code == DA_CHECKPOINT && ++seen == count + 1)
                return static_cast<std::uint32_t>(it->value);
        }
        return 0;
    }
    if (cursor_none())
        return 0;
    auto it = forward_target(count);
    return it == entries.end() ? 0 : static_cast<std::uint32_t>(it->value);
}

void da_rebuild_model(std::uint32_t sizing, bool whole_log) {
    da_context& ctx = da_ctx();
    const bool lock_refresh = !ctx.no_lock_refresh && (whole_log || cursor_none());
    if (lock_refresh)
        lock_marked_volumes();
    const std::uint8_t unlogged = ctx.unlogged;
    da_pending_clear();
    da_reread_model();
    da_set_mode(false, sizing, false);
    ctx.unlogged = 0;
    // Replayed pushes and pops work on a scratch stack: the client's stack
    // is what it was before the rebuild.
    std::list<owned_value> saved_stack;
    saved_stack.swap(stack);
    replaying = true;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!whole_log && it == cursor)
            break;
        replay(*it);
        if (ctx.error == DA_ERR_VERIFY)
            break;
    }
    replaying = false;
    replay_serial = 0;
    stack.swap(saved_stack);
    end_open_edit();
    da_set_mode(false, 0, true);
    ctx.unlogged = unlogged;
    if (lock_refresh)
        for_each_partition([](holder* h) {
            vol_handler* v = h->volume();
            if (v && (v->lock_state & LOCK_WRITING))
                h->unlock_volume(LOCK_WRITING | 4);
        });
}

void da_rebuild_if_needed(std::uint32_t sizing) {
    da_context& ctx = da_ctx();
    // Before start-up there is no model to rebuild.
    if (ctx.model_current || !da_is_initialised())
        return;
    da_call_busy_hook(0, 1);
    if (!ctx.no_lock_refresh && !cursor_none())
        da_rebuild_model(1, true);
    // Marks that lock requests left on volumes are cleared before the replay.
    for_each_partition([](holder* h) {
        if (holds_lock(h))
            h->unlock_volume(LOCK_DISMOUNT);
    });
    da_rebuild_model(sizing, false);
    ctx.model_current = 1;
    da_call_busy_hook(1, 1);
}

std::uint32_t da_commit() {
    da_context& ctx = da_ctx();
    commit_cancelled = false;
    // What an earlier run left out as in use is looked at again in this one.
    da_forget_left_out();
    lock_marked_volumes();
    da_reread_model();
    da_call_letters_changed_hook(0);
    da_set_mode(true, 0, false);
    ctx.unlogged = 0;

    // A cancel given during the commit holds until the commit is over: the
    // next command must not clear it and start on the next disk.
    da_cancel_hold(true);
    std::uint32_t result = 0;
    // A failed command that does not stop the commit must still keep it from
    // reporting success when the commands after it went well.
    std::uint32_t first_failure = 0;
    while (!entries.empty()) {
        auto head = entries.begin();
        if (head == cursor)
            break;  // undone entries are never committed
        replaying = true;
        replay(*head);
        replaying = false;
        // Taken before the entry goes: the release hook may call the front,
        // which would clear the error and let the commit run on.
        result = ctx.error;
        if (!first_failure)
            first_failure = result;
        remove_entry(head);
        if (result == DA_ERR_OPERATION || result == DA_ERR_USER_OPERATION)
            break;
        if (da_cancel_requested()) {
            commit_cancelled = true;
            break;
        }
    }
    // An edit the log leaves open is carried out as its end code would do it,
    // and its failure counts; after a stop it is dropped, never written.
    if (ctx.edit.open) {
        if (result == DA_ERR_OPERATION || result == DA_ERR_USER_OPERATION || da_cancel_requested()) {
            da_edit_drop();
        } else {
            ctx.error = DA_OK;
            end_open_edit();
            if (ctx.error != DA_OK) {
                result = ctx.error;
                if (!first_failure)
                    first_failure = result;
            }
        }
    }
    replay_serial = 0;
    if (da_cancel_requested())
        commit_cancelled = true;
    if (result == DA_OK)
        result = first_failure;
    // A cancelled commit did not do all it was asked: never report it as done.
    if (commit_cancelled && result == DA_OK)
        result = DA_ERR_OPERATION;

    // Nothing counts as committed before the written disks hold it.
    for (da_computer* c = da_computers().first; c; c = c->next)
        for (stddisk* d = c->disks.first; d; d = d->next)
            if (d->written.load() && !d->flush() && result == DA_OK)
                result = DA_ERR_OPERATION;

    end_open_edit();
    da_log_clear();
    real_from_model();
    save_letter_masks();
    da_save_model_stamp();
    da_refresh_holders(true);
    da_set_mode(false, 0, false);
    da_unlock_all_volumes(7, nullptr);
    if (!ctx.no_commit_notice) {
        da_call_operation_hook(DA_COMMIT_DONE_NOTICE);
        da_image_computers_commit_over();
        reread_all_tables();
    }
    da_cancel_hold(false);
    ctx.error = result;
    unlogged_from_init_flags();
    return result;
}

bool da_commit_cancelled() { return commit_cancelled; }

void da_set_mode(bool real, std::uint32_t sizing, bool keep_selection) {
    da_context& ctx = da_ctx();
    ctx.sizing = sizing;
    ctx.real = real ? 1 : 0;
    if (!keep_selection) {
        ctx.error = DA_OK;
        ctx.disk = 0;
        ctx.current = nullptr;
        ctx.last_user_operation = 0;
        da_select_computer(local_computer_get());
        ctx.include_designated = (da_context_init_flags() & 0x1000) ? 1 : 0;
    }
    ctx.view_third = 0;
    ctx.pending_view = 0;
    ctx.view_second = 0;
    ctx.view_on_disk = 0;
    da_pending_iterator_reset();
    ctx.verify = 0;
    if (!keep_selection)
        da_edit_drop();
}

bool da_push_settings(std::uint32_t code, bool* unlogged) {
    const da_value value = code == DA_SETTINGS_MARK ? 0 : da_get_value(code);
    da_set_error(DA_OK);
    stack.emplace_back(code, value);
    if (unlogged)
        *unlogged = in(code, 95, 137);
    return true;
}

bool da_pop_settings(std::uint32_t code, bool* unlogged) {
    if (unlogged)
        *unlogged = false;
    if (code == DA_SETTINGS_MARK) {
        if (unlogged)
            *unlogged = true;
        for (;;) {
            if (stack.empty()) {
                da_set_error(DA_ERR_STACK);
                return false;
            }
            const bool mark = stack.back().code == DA_SETTINGS_MARK;
            da_command(DA_POP_SETTING, 0);
            if (mark)
                break;
        }
        da_set_error(DA_OK);
        return true;
    }
    if (stack.empty()) {
        da_set_error(DA_ERR_STACK);
        return false;
    }
    // Taken off first, so a nested command sees the stack without it.
    owned_value& top = stack.back();
    const std::uint32_t target = code ? code : top.code;
    std::uint32_t error = DA_OK;
    if (target != DA_SETTINGS_MARK) {
        da_context& ctx = da_ctx();
        const bool quiet = !in(target, 95, 137);
        const std::uint8_t saved = ctx.unlogged;
        if (quiet)
            ctx.unlogged = 1;
        da_command(target, top.value);
        error = ctx.error;
        if (quiet && target != DA_UNLOGGED)
            ctx.unlogged = saved;
    }
    if (unlogged)
        *unlogged = in(target, 95, 137);
    stack.pop_back();
    da_set_error(error);
    return true;
}

std::uint32_t da_log_length() { return static_cast<std::uint32_t>(entries.size()); }
std::uint32_t da_settings_depth() { return static_cast<std::uint32_t>(stack.size()); }
std::uint32_t da_log_replay_serial() { return replay_serial; }

std::uint32_t da_log_entries(da_log_view_entry* out, std::uint32_t capacity) {
    std::uint32_t n = 0;
    for (const log_entry& e : entries) {
        if (n < capacity && out)
            out[n] = {e.code, e.value, e.serial};
        ++n;
    }
    return n;
}

std::uint32_t da_log_cursor_index() {
    return static_cast<std::uint32_t>(std::distance(entries.begin(), cursor));
}

// --- the front's settings commands ---------------------------------------------------------

void da_settings_command(da_command_outcome& r) {
    const auto arg = static_cast<std::uint32_t>(r.argument);
    bool unlogged = false;
    switch (r.code) {
    case DA_PUSH_SETTING:
        da_push_settings(arg, &unlogged);
        r.no_log = unlogged;
        return;
    case DA_POP_SETTING:
        da_pop_settings(arg, &unlogged);
        r.no_log = unlogged;
        return;
    case DA_SAVE_VIEW_OPTIONS:
        da_push_settings(DA_SETTINGS_MARK, nullptr);
        for (std::uint32_t code : {123u, 125u, 126u, 127u, 128u, 129u, 130u, 131u})
            da_push_settings(code, nullptr);
        return;
    case DA_REBUILD:
        if (!cursor_none() || r.argument) {
            da_log_cut_at_cursor();
            da_rebuild_if_needed(1);
        }
        return;
    default: da_set_error(DA_ERR_UNKNOWN_CODE); return;
    }
}
