// The tree list's worker: tasks, their queue, the worker loop that reads an
// item's children from the browser, and the chore that brings them back.
#include <optional>
#include <utility>

#include "toolkit/message_types.h"
#include "toolkit/cursor.h"
#include "views/prompt_guard.h"
#include "views/tree_list.h"

namespace {

using ChildList = std::vector<std::unique_ptr<FXQBrowserItem>>;

const FXMapEntry TaskManagerMap[] = {
    fxMapRow(SEL_CHORE, FXQTreeList::_taskManager::ID_FILLED, &FXQTreeList::_taskManager::onChoreFilled),
};

}  // namespace

FX_CLASS_RECORD(FXQTreeList::_taskManager, FXObject, TaskManagerMap, std::size(TaskManagerMap))

// ---- tasks and their chore record

FXQTreeList::_tagItemTask::_tagItemTask(FXQTreeItem* item, const FXQBrowserItem* target, uint32_t ops,
                                        uint8_t value)
    : item(item), target(target ? target->copy() : nullptr), ops(ops), value(value) {
    // The task holds a reference, so the item's memory outlasts its removal from the tree. Users
    // of the task must still ask isAlive before working on the item.
    item->AddRef();
}

FXQTreeList::_tagItemTask::~_tagItemTask() { item->Release(); }

FXQTreeList::choreFilledParam::choreFilledParam(_tagItemTask* task, ChildList* children)
    : task(task), children(children) {}

// The record owns the list of children and one reference to the task, which processTask takes just
// before handing it over.
FXQTreeList::choreFilledParam::~choreFilledParam() {
    delete children;
    if (task) task->Release();
}

// ---- the manager

FXQTreeList::_taskManager::_taskManager() : wake(Processor::Semaphore::Create(0)) {}

FXQTreeList::_taskManager::_taskManager(FXQTreeList* list)
    : Processor::ObjectProxy<FXQTreeList>(list), list(list), wake(Processor::Semaphore::Create(0)) {}

FXQTreeList::_taskManager::~_taskManager() {
    // Deleted by the worker's last release, the thread object lets its own
    // thread go instead of joining it.
    thread.reset();
    // Gives back the queue's reference to tasks the worker did not reach.
    for (_tagItemTask* task : queue) task->Release();
    queue.clear();
}

// A request for an item and target already waiting is folded into the queued task; a request
// without a target always gets a task of its own.
void FXQTreeList::_taskManager::enqueue(FXQTreeItem* item, const FXQBrowserItem* target, uint32_t ops,
                                        uint8_t value) {
    bool fresh = false;
    // The worker reads its own copy, made here on the GUI thread.
    std::unique_ptr<FXQBrowserItem> source = item->copyBrowserItem();
    const bool had_children = item->getFirst() != nullptr;
    {
        Processor::MutexLock hold(queueMutex.get());
        _tagItemTask* task = nullptr;
        if (target)
            for (_tagItemTask* queued : queue)
                if (queued->item == item && queued->target && queued->target->equals(target)) {
                    task = queued;
                    break;
                }
        if (!task) {
            task = new _tagItemTask(item, target, 0, value);
            queue.push_back(task);
            fresh = true;
            ++inFlight;
        }
        // Done under queueMutex, so the worker cannot take the task half changed. The ops add up:
        // a queued OP_COUNT joined by OP_REREAD leaves both set, and the newer source copy
        // replaces the old one.
        task->final = false;
        task->ops |= ops;
        task->source = std::move(source);
        task->hadChildren = had_children;
        // The thread starts with the first task. The reference is taken before Start because the
        // worker drops it at the end of workerLoop, perhaps very soon; if Start fails, it is given
        // back here.
        if (fresh && !thread) {
            thread = Processor::Thread::Create();
            threadDone.store(false);
            AddRef();
            if (thread->Start(&_taskManager::workerEntry, this) != 0) {
                thread.reset();
                threadDone.store(true);
                Release();
            }
        }
    }
    // One post for each new task. A merged request adds none, since the queued task's post is
    // still pending.
    if (fresh) wake->Post();
}

// The tasks are swapped out under the mutex and handled after it is released, so updating items
// does not hold up the worker. The busy mark is cleared here because no result will arrive for
// these tasks.
void FXQTreeList::_taskManager::clearQueue() {
    std::deque<_tagItemTask*> dropped;
    {
        Processor::MutexLock hold(queueMutex.get());
        dropped.swap(queue);
        inFlight -= dropped.size();
    }
    for (_tagItemTask* task : dropped) {
        if (task->item->isAlive() && task->item->isBusy() && list) {
            task->item->setBusy(false);
            list->updateItem(task->item, true);
        }
        task->Release();
    }
}

bool FXQTreeList::_taskManager::queueEmpty() {
    Processor::MutexLock hold(queueMutex.get());
    return queue.empty();
}

size_t FXQTreeList::_taskManager::queuedTasks() {
    Processor::MutexLock hold(queueMutex.get());
    return queue.size();
}

void FXQTreeList::_taskManager::requestStop() {
    // The flag is set before the post, so the woken worker sees it. It checks the flag before
    // taking a task, and whatever is still queued stays there.
    stopRequested.store(true);
    wake->Post();
}

int FXQTreeList::_taskManager::workerEntry(void* argument) {
    static_cast<_taskManager*>(argument)->workerLoop();
    return 0;
}

void FXQTreeList::_taskManager::workerLoop() {
    for (;;) {
        wake->Wait();
        if (stopRequested.load()) break;
        _tagItemTask* task = nullptr;
        {
            Processor::MutexLock hold(queueMutex.get());
            if (!queue.empty()) {
                task = queue.front();
                queue.pop_front();
            }
        }
        // clearQueue removes tasks but not their posts, so a wake-up may find the queue empty.
        if (!task) continue;
        processTask(task);
        task->Release();
    }
    // Stored before Release, after which the manager's members may no longer exist.
    threadDone.store(true);
    // May be the last reference: the manager then goes with it.
    Release();
}

// Each path must lower inFlight once: here for a dead item or a missing app, otherwise in
// onChoreFilled when the result arrives.
void FXQTreeList::_taskManager::processTask(_tagItemTask* task) {
    FXQTreeItem* item = task->item;
    if (!item->isAlive()) {
        --inFlight;
        return;
    }
    const bool was_filled = item->markFilled();
    const uint32_t ops = task->ops;
    const bool counting = (ops & OP_COUNT) != 0;
    const bool again = (ops & (OP_COUNT | OP_REREAD)) != 0;
    // An item filled before, or one that had children when queued, is read again only for OP_COUNT
    // or OP_REREAD. OP_NO_READ overrides both.
    bool read = !(was_filled && !again);
    if ((ops & OP_NO_READ) || (!again && task->hadChildren)) read = false;

    std::unique_ptr<ChildList> result;
    if (read && task->source) {
        const uint32_t flags = counting ? 2 : 0;
        FXQBrowser* model = nullptr;
        bool quiet = false;
        // The tree may be used only between Lock and Unlock. The browser gets its own reference
        // here because it is read after the mutex is released.
        Lock();
        if (FXQTreeList* owner = Target()) {
            if (owner->browser && owner->browser->isValid(task->source.get())) {
                model = owner->browser;
                model->AddRef();
                quiet = owner->quietIterator(task->source.get(), flags);
            }
        }
        Unlock();
        if (model) {
            // Made and stepped outside the proxy mutex: a share may ask for
            // credentials through the GUI meanwhile.
            std::unique_ptr<FXQBrowserIterator> children;
            {
                std::optional<FXQPromptGuard> guard;
                if (quiet) guard.emplace();
                children = model->createIterator(task->source.get(), flags & 3);
            }
            if (children && children->first()) {
                auto read_items = std::make_unique<ChildList>();
                bool gone = false;
                // The mutex is taken anew for each child, so the tree can go away between two
                // steps and the loop then ends.
                while (children->isValid() && item->isAlive()) {
                    bool taken = false;
                    Lock();
                    FXQTreeList* owner = Target();
                    if (!owner) {
                        gone = true;
                    } else {
                        FXQPromptGuard quiet_steps;
                        if (owner->acceptChild(children.get())) {
                            FXQBrowserItem* child = children->currentItem();
                            model->loadDetails(child);
                            read_items->push_back(child->copy());
                            taken = true;
                        }
                    }
                    Unlock();
                    // Counting needs just one accepted child: a folder with 500 of them still
                    // yields a list of one.
                    if (gone || (taken && counting)) break;
                    children->next();
                }
                if (!gone && !read_items->empty()) result = std::move(read_items);
            } else {
                model->markItem(LIST_INVALID, task->source.get(), true, false);
            }
            children.reset();
            model->Release();
        }
        if (counting && result) task->final = true;
    }

    Lock();
    FXQTreeList* owner = Target();
    auto* app = owner ? dynamic_cast<FXQuorvelApp*>(owner->getApp()) : nullptr;
    if (app) {
        // A chore is posted even when nothing was read, with a null list. The extra reference
        // belongs to the record, as workerLoop releases its own on return.
        task->AddRef();
        app->addChoreLocked(this, ID_FILLED, new choreFilledParam(task, result.release()), 0, false);
    } else {
        --inFlight;
    }
    Unlock();
}

// The count is lowered before the tree is looked up, so a result whose tree has gone is counted
// off too. deliverTask runs after the mutex is released.
long FXQTreeList::_taskManager::onChoreFilled(FXObject*, FXSelector, void* data) {
    auto* param = static_cast<choreFilledParam*>(data);
    if (!param || !param->task) return 1;
    --inFlight;
    Lock();
    FXQTreeList* owner = Target();
    Unlock();
    if (!owner) return 1;
    owner->deliverTask(param->task, param->children);
    return 1;
}
