/*
 * Checks numbered items in a temporary disk browser, has their wipes queued from those checks and
 * reports what was queued as text. The numbers are counted during a walk that starts with the
 * computer as 1, then takes each disk followed by its holders. Nothing is queued until all
 * requested numbers have been found. The wipes stay registered for the caller to run, while the
 * operation list built for the report is cleared again.
 */
#include "browser_queue.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "browser_list.h"
#include "diskaccess/operation_list.h"
#include "diskaccess/user_operations.h"
#include "diskviews/da_browser.h"
#include "diskviews/wipe_queue.h"
#include "widgets/window_dump.h"

namespace diskappdrv {

bool QueueBrowserItems(FXQuorvelApp* app, WAlgorithm* algorithm, uint32_t mode, const std::vector<uint64_t>& numbers,
                       std::vector<std::string>* lines, std::string* error) {
    BrowserListRef browser(new FXQDaBrowser(app, nullptr, 0));
    browser->setSelectMode(0);
    // As a set, the numbers lose their order and repeats: 3, 3, 2 checks items 2 and 3 once each.
    const std::set<uint64_t> wanted(numbers.begin(), numbers.end());
    std::set<uint64_t> checked;
    uint64_t n = 1;  // the computer
    // Reads n by reference, so the caller must step the counter before passing the next item.
    auto check = [&](const FXQBrowserItem* item) {
        if (wanted.count(n)) {
            browser->markItem(LIST_CHECKED, item, true, false);
            checked.insert(n);
        }
    };
    check(browser->getRootItem());
    std::unique_ptr<FXQBrowserIterator> disks = browser->newChildIterator(nullptr);
    for (disks->first(); disks->isValid(); disks->next()) {
        ++n;
        check(disks->current());
        std::unique_ptr<FXQBrowserIterator> holders = browser->newChildIterator(disks->current());
        for (holders->first(); holders->isValid(); holders->next()) {
            ++n;
            check(holders->current());
        }
    }
    // With five items and the numbers 3 and 9, item 3 is checked but 9 is reported here, and the
    // function returns before a wipe is queued.
    for (uint64_t number : wanted)
        if (!checked.count(number)) {
            *error = "no item " + std::to_string(number);
            return false;
        }

    // A snapshot of what was registered earlier, so that the lines below name just the wipes added
    // by this call.
    const std::set<const DaProcessor::UserOperation*> before(DaProcessor::UserOperation::Registered().begin(),
                                                            DaProcessor::UserOperation::Registered().end());
    wiper_queue_wipe(browser.get(), algorithm, mode);
    // The ranges the wipes will cover, in queue order.
    for (const DaProcessor::UserOperation* op : DaProcessor::UserOperation::Registered())
        if (const auto* wipe = dynamic_cast<const DaProcessor::AlgorithmWipeOperation*>(op))
            if (!before.count(op))
                lines->push_back("queued range " + std::to_string(wipe->first_sector) + " " +
                                 std::to_string(wipe->sector_count));

    DaProcessor::BuildOperationList(0, 0);
    for (const DaProcessor::OperationRecord* record = DaProcessor::GetOperationList().first; record;
         record = record->next) {
        std::string text;
        record->text.toUTF8String(text);
        lines->push_back("operation \"" + windowdump::EscapeText(text) + "\"");
    }
    // The texts have been copied into the lines by now, so the records are no longer needed.
    DaProcessor::ClearOperationList();
    return true;
}

}  // namespace diskappdrv
