// Timers and chores: records handed out as handles, recycled through free
// lists so that blinking and auto-repeat do not allocate after warm-up.
#include "toolkit/app.h"
#include "toolkit/diagnostics.h"
#include "toolkit/message_types.h"
#include "toolkit/platform.h"

namespace {

// Unlinks the record from the list; true when it was there.
template <class Record>
bool unlink_from(Record** list, Record* record) {
    for (Record** link = list; *link; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            record->next = nullptr;
            return true;
        }
    }
    return false;
}

// Moves every record aimed at the target onto the free list.
template <class Record>
void purge_target(Record** list, Record** free_list, const FXObject* target) {
    for (Record** link = list; *link;) {
        Record* record = *link;
        if (record->target == target) {
            *link = record->next;
            record->next = *free_list;
            *free_list = record;
        } else {
            link = &record->next;
        }
    }
}

template <class Record>
void delete_all(Record*& list) {
    while (Record* record = list) {
        list = record->next;
        delete record;
    }
}

}  // namespace

// Before the first timer whose due time is not earlier: among timers due
// at once the newest fires first.
void FXApp::insertTimer(FXTimer* timer) {
    FXTimer** link = &timers_;
    while (*link && (*link)->due < timer->due) link = &(*link)->next;
    timer->next = *link;
    *link = timer;
}

FXTimer* FXApp::addTimeout(int32_t milliseconds, FXObject* target, uint32_t message) {
    FXTimer* timer = timer_free_;
    if (timer)
        timer_free_ = timer->next;
    else
        timer = new FXTimer;
    timer->target = target;
    timer->message = message;
    timer->due = fxclock() + milliseconds;
    insertTimer(timer);
    return timer;
}

FXTimer* FXApp::removeTimeout(FXTimer* timer) {
    if (!timer) return nullptr;
    if (unlink_from(&timers_, timer) || (suspended_ && unlink_from(&parked_timers_, timer))) {
        timer->next = timer_free_;
        timer_free_ = timer;
    } else {
        fxwarn(" FXApp::removeTimeout timer not found!\r\n");
    }
    return nullptr;
}

FXChore* FXApp::addChore(FXObject* target, uint32_t message) {
    FXChore* chore = chore_free_;
    if (chore)
        chore_free_ = chore->next;
    else
        chore = new FXChore;
    chore->target = target;
    chore->message = message;
    chore->next = nullptr;
    FXChore** link = &chores_;
    while (*link) link = &(*link)->next;
    *link = chore;
    return chore;
}

FXChore* FXApp::removeChore(FXChore* chore) {
    if (!chore) return nullptr;
    if (unlink_from(&chores_, chore) || (suspended_ && unlink_from(&parked_chores_, chore))) {
        chore->next = chore_free_;
        chore_free_ = chore;
    } else {
        fxwarn(" FXApp::removeChore chore not found!\r\n");
    }
    return nullptr;
}

// Each timer is unlinked before its message goes out and recycled after it,
// so a handler may add or remove timers freely. One added with a due time
// after `now` waits for a later step.
void FXApp::fireTimers(int64_t now) {
    while (FXTimer* timer = timers_) {
        if (timer->due > now) break;
        timers_ = timer->next;
        timer->next = nullptr;
        if (timer->target) {
            event_.type = SEL_TIMEOUT;
            if (send(timer->target, fxsel(SEL_TIMEOUT, timer->message), &event_)) refresh();
        }
        timer->next = timer_free_;
        timer_free_ = timer;
    }
}

bool FXApp::runChore() {
    FXChore* chore = chores_;
    if (!chore) return false;
    chores_ = chore->next;
    chore->next = nullptr;
    if (chore->target) {
        event_.type = SEL_CHORE;
        if (send(chore->target, fxsel(SEL_CHORE, chore->message), &event_)) refresh();
    }
    chore->next = chore_free_;
    chore_free_ = chore;
    return true;
}

void FXApp::parkTimersAndChores() {
    parked_timers_ = timers_;
    timers_ = nullptr;
    parked_chores_ = chores_;
    chores_ = nullptr;
}

// Parked timers go back in due-time order; parked chores come after the
// ones queued meanwhile.
void FXApp::unparkTimersAndChores() {
    while (FXTimer* timer = parked_timers_) {
        parked_timers_ = timer->next;
        insertTimer(timer);
    }
    FXChore** link = &chores_;
    while (*link) link = &(*link)->next;
    *link = parked_chores_;
    parked_chores_ = nullptr;
}

// The parked lists are purged too: nothing may reach a deleted window after
// input resumes.
void FXApp::forgetTarget(const FXObject* target) {
    purge_target(&timers_, &timer_free_, target);
    purge_target(&parked_timers_, &timer_free_, target);
    purge_target(&chores_, &chore_free_, target);
    purge_target(&parked_chores_, &chore_free_, target);
}

void FXApp::freeTimersAndChores() {
    delete_all(timers_);
    delete_all(timer_free_);
    delete_all(parked_timers_);
    delete_all(chores_);
    delete_all(chore_free_);
    delete_all(parked_chores_);
}
