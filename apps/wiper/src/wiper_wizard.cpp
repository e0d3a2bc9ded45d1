/*
 * Builds the wizard's pages, leads the user from the choice of disks to a queue of wipes, and runs
 * that queue after the last page. nextPageId proposes a page, validatePage does the work of that
 * step and may refuse or redirect it, and canGoBack takes queued work back. Entering the schedule
 * page queues the wipes in the disk library's log behind a checkpoint, and turning back undoes the
 * log to it. canFinish checks the partition tables once more before onFinish runs what is pending.
 * leftOut_ and stepsRefused_ carry what was not queued from startWipe to the closing message.
 */
#include "wiper_wizard.h"

#include <cstdint>
#include <iterator>

#include "appframe/message_box.h"
#include "appframe/quorvel_app.h"
#include "appframe/wizard_item.h"
#include "appframe/wizard_subitem.h"
#include "diskaccess/front.h"
#include "disktools/da_app.h"
#include "diskviews/da_browser.h"
#include "disktools/da_wizard_items.h"
#include "diskviews/wipe_queue.h"
#include "diskaccess/log_cursor.h"
#include "runtime/message_catalogue.h"
#include "toolkit/icon.h"
#include "toolkit/message_types.h"
#include "wiper_application.h"
#include "wiper_disks_in_use.h"
#include "wiper_final.h"
#include "wiper_page_three.h"
#include "wiper_startup_images.h"
#include "wiper_table_reread.h"
#include "wizard_texts.h"

namespace {

const FXMapEntry kWiperWizardMap[] = {
    fxMapRow(SEL_CHANGED, FXWiperWizard::ID_DISK_BROWSER, &FXWiperWizard::onDiskBrowserChanged),
    fxMapRow(SEL_CHANGED, FXWiperWizard::ID_FILE_BROWSER, &FXWiperWizard::onFileBrowserChanged),
};

// The button bits select Back, Next and Cancel; the rest is the frame's.
constexpr uint32_t kWizardWindowOptions = 0xE0B20000;
constexpr int32_t kWizardX = 10;
constexpr int32_t kWizardY = 10;
constexpr int32_t kWizardWidth = 600;
constexpr int32_t kWizardHeight = 440;
constexpr int32_t kWizardSpacing = 4;
constexpr FXColor kPageTextColor = 0xFF000000;

// Options of the items of the pages, the toolkit's layout bits.
constexpr uint32_t kTextViewOptions = 0x100400;
constexpr uint32_t kLastTextViewOptions = 0x100410;
constexpr uint32_t kRowOptions = 0x410;
constexpr uint32_t kAttentionOptions = 0x28C00;
constexpr uint32_t kFillOptions = 0x3C00;
constexpr uint32_t kGraphOptions = 0x80003C00;
constexpr uint32_t kLegendRowOptions = 0x10400;
constexpr uint32_t kLegendOptions = 0x400;
constexpr uint32_t kRadioOptions = 0x108000;
constexpr uint32_t kDescriptionOptions = 0x3C03;
constexpr FXColor kWelcomeColors = 0x0EFFFFFF;

// While the close question is open, no second one is asked.
bool g_close_question_open = false;

// The message's data is a plain pointer, so it is first taken as the browser's base item and only
// then tested for the disk item; null or another kind of item gives null.
const FXQDaBrowserItem* wizard_da_item(const void* data) {
    return dynamic_cast<const FXQDaBrowserItem*>(static_cast<const FXQBrowserItem*>(data));
}

}  // namespace

FX_CLASS_RECORD(FXWiperWizard, FXQWizardDialog, kWiperWizardMap, std::size(kWiperWizardMap))

FXWiperWizard::FXWiperWizard(FXQuorvelApp* app, const WiperStartupImages* images)
    : FXQWizardDialog(static_cast<FXApp*>(app), FXWString(), app->createPNGIcon("banner.png", 0, 0),
                      app->createPNGIcon("smallico.png", 0, 0), app->createPNGIcon("quorvel.png", 0, 0), FXWString(),
                      FXWString(), 0, kWizardWindowOptions, kWizardX, kWizardY, kWizardWidth, kWizardHeight,
                      kWizardSpacing, kWizardSpacing),
      titleText(wiper_wizard_title()) {
    setHeaderColors(kBannerColor, kGradientEnd);
    setHeaderTextColor(kHeaderTextColor);
    setTitle(titleText);
    if (images) {
        welcomeIcon = images->makeIcon(app, WiperStartupImages::kWelcome);
        stopIcon = images->makeIcon(app, WiperStartupImages::kStop);
        attentionIcon = images->makeIcon(app, WiperStartupImages::kAttention);
    }
    diskBrowser = new FXQDaBrowser(app, this, ID_DISK_BROWSER);
    diskBrowser->setSelectMode(SELECT_CHECKCLICK);
    makeFileBrowser(app);
    algorithmName = wizard_message(899);
    algorithmDescription = wizard_message(1690);
    // Comes last because the pages take the icons and the browser made above as they stand at this
    // moment.
    addPages();
}

FXWiperWizard::~FXWiperWizard() {
    if (diskBrowser) {
        // The target is taken away before the release, so no change message can reach a wizard
        // that is being torn down.
        diskBrowser->setTarget(nullptr, 0);
        diskBrowser->Release();
        diskBrowser = nullptr;
    }
    releaseFileBrowser();
    // makeIcon hands out a new icon at each call, and these three belong to the wizard.
    delete welcomeIcon;
    delete stopIcon;
    delete attentionIcon;
}

void FXWiperWizard::addChainPage(int32_t id, uint32_t flags, int32_t title, int32_t description, FXColor back,
                                 FXQWizardBaseItem* chain) {
    pageInfo record;
    record.id = id;
    record.kind = 0;
    record.flags = flags;
    // A negative number stands for no text, as the full-layout pages pass for both title and
    // description; 0 would be looked up as a message.
    if (title >= 0) record.title = wizard_message(title);
    if (description >= 0) record.description = wizard_message(description);
    record.backColor = back;
    record.textColor = kPageTextColor;
    record.rootItem = chain;
    addPage(record);
}

void FXWiperWizard::addPages() {
    // Page 0: welcome.
    auto* welcome = new FXQWizardVerticalItem(nullptr, nullptr, FXWString());
    welcome->setSpacing(8, 4);
    welcome->appendItem(new FXQWizardStatic(FXWString(), welcomeIcon, 0, kWelcomeColors, kWelcomeColors));
    welcome->appendItem(new FXQWizardTextView(wizard_message(1732), kTextViewOptions));
    // A row that names its parent in the constructor is not appended by hand, unlike the items
    // created without one.
    auto* warning = new FXQWizardHorizontalItem(welcome, nullptr, FXWString());
    warning->setOptions(kRowOptions);
    warning->appendItem(new FXQWizardStatic(FXWString(), attentionIcon, kAttentionOptions, WIZARD_KEEP_COLOR,
                                            WIZARD_KEEP_COLOR));
    warning->appendItem(new FXQWizardTextView(wizard_message(1731), kTextViewOptions));
    auto* closing = new FXQWizardHorizontalItem(warning, nullptr, FXWString());
    closing->setOptions(kRowOptions);
    closing->appendItem(new FXQWizardTextView(wizard_message(1730), kLastTextViewOptions));
    addChainPage(PAGE_WELCOME, PAGE_FULL_LAYOUT, -1, -1, kBannerColor, welcome);

    // Page 2: the disks and partitions.
    auto* disks = new FXQWizardVerticalItem(nullptr, nullptr, wizard_message(1532));
    disks->setOptions(kFillOptions);
    disks->setSpacing(0, 0);
    disks->appendItem(new FXQWizardDaGraphView(diskBrowser, kGraphOptions));
    auto* legend = new FXQWizardHorizontalItem(disks, nullptr, FXWString());
    legend->setOptions(kLegendRowOptions);
    legend->appendItem(new FXQWizardDaColorPanel(diskBrowser, kLegendOptions));
    addChainPage(PAGE_DISKS, PAGE_VERTICAL_BODY, 1533, 1531, kPageColor, disks);

    // Page 3: the algorithm.
    auto* algorithm = new FXQWizardVerticalItem(nullptr, nullptr, wizard_message(1529));
    algorithm->setSpacing(20, 0);
    // The items get the addresses of the wizard's own members, so a choice on the page is at once
    // what nextPageId and chosenAlgorithm read. Those members must stay in place as long as the
    // page exists.
    wiper_add_algorithm_items(algorithm, &algorithmIndex, &algorithms);
    addChainPage(PAGE_ALGORITHM, PAGE_VERTICAL_BODY, 1530, 1528, kPageColor, algorithm);

    // Page 13: what becomes of wiped partitions.
    auto* modes = new FXQWizardChooseItem(nullptr, &partitionMode, wizard_message(1752));
    // The group, its radios and the description below share the address of partitionMode, so the
    // mode startWipe passes on is the one shown here.
    modes->appendItem(new FXQWizardRadio(WIPE_MODE_PLAIN, wizard_message(1748), wizard_message(1749), kRadioOptions,
                                         &partitionMode));
    modes->appendItem(new FXQWizardRadio(WIPE_MODE_DELETE, wizard_message(1745), wizard_message(1746), kRadioOptions,
                                         &partitionMode));
    modes->appendItem(new FXQWizardRadio(WIPE_MODE_FORMAT, wizard_message(1750), wizard_message(1751), kRadioOptions,
                                         &partitionMode));
    auto* mode_text = new FXQWizardVerticalItem(modes, nullptr, FXWString());
    mode_text->appendItem(new FXQWizardDescription(modes, &partitionMode, kDescriptionOptions));
    addChainPage(PAGE_PARTITIONS, 0, 1753, 1747, kPageColor, modes);

    // The side roads of a composed or loaded algorithm.
    addComposePages();
    FXQWizardBaseItem* file_chooser = makeFileChooser();
    addChainPage(PAGE_LOAD_FILE, 0xA0000, 901, 900, kPageColor, file_chooser);
    addChainPage(PAGE_NOT_ALGORITHM, 0, 491, 489, kPageColor, makeNotAlgorithmPage());
    addChainPage(PAGE_SAVE_FAILED, 0, 510, 507, kPageColor, makeSaveFailedPage());
    addChainPage(PAGE_NAME, 0, 1295, 1294, kPageColor, makeLoadedPage());
    addChainPage(PAGE_SAVE_CHOICE, 0, 1510, 1506, kPageColor, makeSaveChoicePage());
    // Page 11 shows page 4's items: they are page 4's to delete.
    addChainPage(PAGE_SAVE_FILE, PAGE_BORROWED_ITEMS | PAGE_VERTICAL_BODY, 1510, 1506, kPageColor, file_chooser);

    // Page 14: the queued wipes.
    auto* schedule = new FXQWizardVerticalItem(nullptr, nullptr, wizard_message(887));
    schedule->appendItem(new FXQWizardDASchedule(kFillOptions, 0));
    auto* last_word = new FXQWizardHorizontalItem(schedule, nullptr, FXWString());
    last_word->appendItem(new FXQWizardTextView(wizard_message(879), kTextViewOptions));
    addChainPage(PAGE_SCHEDULE, PAGE_FULL_LAYOUT, -1, -1, kBannerColor, schedule);

    // Page 1: no road leads here.
    addChainPage(PAGE_NOTHING, PAGE_FULL_LAYOUT, -1, -1, kBannerColor,
                 new FXQWizardVerticalItem(nullptr, nullptr, wizard_message(882)));
}

void FXWiperWizard::create() { FXQWizardDialog::create(); }

void FXWiperWizard::destroy() {
    storeFileBrowser();
    FXQWizardDialog::destroy();
}

bool FXWiperWizard::anyCheckedPartition() {
    FXQItemList checked;
    if (!diskBrowser->getItems(LIST_CHECKED, checked)) return false;
    for (const auto& entry : checked) {
        const uint32_t kind = entry->getKind();
        // Relies on the partition kinds standing together in the enum: a kind added between these
        // two would count as a partition. A checked disk marks its children as well, so a whole
        // disk that has partitions also leads to the partitions page.
        if (kind >= FXQDaBrowserItem::KIND_PRIMARY && kind <= FXQDaBrowserItem::KIND_VOLUME) return true;
    }
    return false;
}

// Only reads state and changes nothing, so it can be asked at any time; work that belongs to a
// step is done in validatePage.
int32_t FXWiperWizard::nextPageId(int32_t id) {
    const auto count = static_cast<int32_t>(algorithms.Algorithms().size());
    switch (id) {
        case kNoPage: return PAGE_WELCOME;
        case PAGE_WELCOME:
        case PAGE_NOTHING: return PAGE_DISKS;
        case PAGE_DISKS: return anyCheckedPartition() ? PAGE_PARTITIONS : PAGE_ALGORITHM;
        case PAGE_PARTITIONS: return PAGE_ALGORITHM;
        case PAGE_ALGORITHM:
            // The two entries after the file's algorithms are the custom one and the one loaded
            // from a file. With 12 algorithms, 0 to 11 lead straight to the schedule, 12 to the
            // passes and 13 to the file chooser.
            if (algorithmIndex == count) return PAGE_PASSES;
            if (algorithmIndex == count + 1) return PAGE_LOAD_FILE;
            return PAGE_SCHEDULE;
        case PAGE_LOAD_FILE: return PAGE_NAME;
        case PAGE_NOT_ALGORITHM: return PAGE_LOAD_FILE;
        case PAGE_NAME: return PAGE_SCHEDULE;
        case PAGE_PASSES: return PAGE_STEPS;
        // The editor leads back to this page, so steps can be edited one after another until none
        // is selected; then the road goes on to saving.
        case PAGE_STEPS: return anyStepSelected() ? PAGE_STEP_EDIT : PAGE_SAVE_CHOICE;
        case PAGE_STEP_EDIT: return PAGE_STEPS;
        case PAGE_SAVE_CHOICE: return saveChoice != 0 ? PAGE_SAVE_FILE : PAGE_SCHEDULE;
        case PAGE_SAVE_FILE: return PAGE_SCHEDULE;
        case PAGE_SAVE_FAILED: return PAGE_SAVE_CHOICE;
        // The schedule page has no case of its own and ends up here, so its Next finishes the
        // wizard.
        default: return kFinished;
    }
}

WAlgorithm* FXWiperWizard::chosenAlgorithm() const {
    const auto& list = algorithms.Algorithms();
    // The entry itself: an index byte would wrap past 255 algorithms.
    if (algorithmIndex >= 0 && static_cast<size_t>(algorithmIndex) < list.size()) return list[algorithmIndex].get();
    // Reached for the composed and the loaded entry, whose indexes lie past the list, and for a
    // negative index. The result may be null, which enterSchedule and startWipe both check.
    return customAlgorithm;
}

// Runs while currentId is still the page being left. An answer of 1 lets the change go on and 0
// keeps the page, while other values from the load and save steps send the wizard elsewhere.
int32_t FXWiperWizard::validatePage(int32_t target) {
    if (currentId == PAGE_DISKS) {
        FXQItemList checked;
        if (diskBrowser->getItems(LIST_CHECKED, checked))
            for (const auto& entry : checked)
                if (const auto* item = dynamic_cast<const FXQDaBrowserItem*>(entry.get()); item && item->isDiskKind())
                    item->makeCurrent();
    }
    if (currentId == PAGE_ALGORITHM && target == PAGE_PASSES) enterPasses();
    if (currentId == PAGE_PASSES && target == PAGE_STEPS) leavePasses();
    if (currentId == PAGE_STEPS && target == PAGE_STEP_EDIT) return enterStepEdit();
    if (currentId == PAGE_STEP_EDIT && target == PAGE_STEPS) leaveStepEdit();
    // A failed load or save redirects; the redirect itself is entered plainly.
    if (currentId == PAGE_LOAD_FILE && target != PAGE_NOT_ALGORITHM)
        if (const int32_t answer = leaveLoadFile(); answer != 1) return answer;
    if (currentId == PAGE_SAVE_CHOICE && target == PAGE_SAVE_FILE) return enterSaveFile();
    if (currentId == PAGE_SAVE_FILE && target != PAGE_SAVE_FAILED)
        if (const int32_t answer = leaveSaveFile(); answer != 1) return answer;
    // Stands after the leaving steps, so a file to be saved has been dealt with before anything is
    // queued.
    if (target == PAGE_SCHEDULE) return enterSchedule();
    return 1;
}

namespace {

// The names of objects left out, as one text.
FXWString wizard_name_list(const std::vector<FXWString>& names) {
    FXWString list;
    for (const FXWString& name : names) {
        if (!list.isEmpty()) list.append(u"; ");
        list.append(name);
    }
    return list;
}

}  // namespace

// Queues first and asks afterwards, because only queueing shows what has to be left out. Two
// questions may follow, one on objects left out and one on refused formats or deletes; a No to
// either undoes the whole queue, and the 0 keeps the page.
int32_t FXWiperWizard::enterSchedule() {
    // Nothing to wipe with: nothing is queued and the page stays.
    if (!chosenAlgorithm()) return 0;
    const bool queued = startWipe();
    if (!leftOut_.empty()) {
        const auto count = static_cast<int64_t>(leftOut_.size());
        if (!queued) {
            // Every checked object gone: nothing to show or run, and said so.
            wiper_show_error(this,
                             FXWString(Processor::format_message_text(1768, count, wizard_name_list(leftOut_))));
            // startWipe has already undone the log when nothing was queued, so only the names
            // remain to be dropped.
            forgetQueueing();
            return 0;
        }
        if (!goOnWithout(FXWString(Processor::format_message_text(1767, count, wizard_name_list(leftOut_)))))
            return 0;
    }
    if (!queued) return 0;
    if (!stepsRefused_.empty()) {
        const auto count = static_cast<int64_t>(stepsRefused_.size());
        const FXWString names = wizard_name_list(stepsRefused_);
        const FXWString text(partitionMode == WIPE_MODE_DELETE ? Processor::format_message_text(1536, count, names)
                                                               : Processor::format_message_text(1535, count, names));
        if (!goOnWithout(text)) return 0;
    }
    return 1;
}

bool FXWiperWizard::goOnWithout(const FXWString& text) {
    FXQMessageBox::request box;
    box.owner = this;
    // Before anything is written the user decides whether the rest is
    // wiped without it; No is the default, and takes the queueing back.
    box.flags = MBOX_WARNING;
    // The default is a button's place counted from 0, so the 1 shifted in picks No, the second of
    // the two.
    box.buttons = MBOX_YES | MBOX_NO | (1u << MBOX_DEFAULT_SHIFT);
    box.text = text;
    // The result is masked down to its button bits before the comparison. Whatever is not Yes,
    // such as a closed box, counts as No.
    if ((FXQMessageBox::execute(box) & MBOX_BUTTONS_MASK) == MBOX_YES) return true;
    undoToCheckpoint(kWipeCheckpoint);
    forgetQueueing();
    return false;
}

// Both lists describe the queue now in the log. They must go whenever it is undone, or onFinish
// would report objects of a queue that no longer exists.
void FXWiperWizard::forgetQueueing() {
    leftOut_.clear();
    stepsRefused_.clear();
}

bool FXWiperWizard::startWipe() {
    forgetQueueing();
    WAlgorithm* algorithm = chosenAlgorithm();
    if (!algorithm) return false;
    // The mark goes on first, so popping it at the end also restores the logging setting pushed
    // after it.
    da_command(DA_PUSH_SETTING, DA_SETTINGS_MARK);
    da_command(DA_PUSH_SETTING, DA_UNLOGGED);
    // Commands enter the log only with this setting at 0, and the log is what serves as the queue.
    da_command(DA_UNLOGGED, 0);
    std::vector<da_value> unfinished;
    WipeQueueResult queued;
    for (;;) {
        // Set again on each pass, since undoing to the checkpoint removes the checkpoint as well.
        setCheckpoint(kWipeCheckpoint);
        queued = wiper_queue_wipe(diskBrowser, algorithm, static_cast<uint32_t>(partitionMode), unfinished);
        // Refusals add up over the passes. If the format of B is refused while A and B are queued,
        // B's name is kept, the log is undone and the next pass gets B in unfinished; the loop
        // ends with the first pass that refuses nothing.
        stepsRefused_.insert(stepsRefused_.end(), queued.step_refused_names.begin(),
                             queued.step_refused_names.end());
        if (queued.step_refused.empty()) break;
        // A refused format or delete left in the log would fail the run
        // after the wipes: queued again without it.
        undoToCheckpoint(kWipeCheckpoint);
        unfinished.insert(unfinished.end(), queued.step_refused.begin(), queued.step_refused.end());
    }
    // Taken from the last pass alone: each pass goes through the checked objects anew, so adding
    // them up would name the same object twice.
    leftOut_ = queued.left_out_names;
    da_command(DA_POP_SETTING, DA_SETTINGS_MARK);
    // Takes out the checkpoint too, so an attempt that queued nothing leaves no trace in the log.
    if (queued.queued == 0) undoToCheckpoint(kWipeCheckpoint);
    return queued.queued != 0;
}

// Logging is switched on just for this command and then put back, since a checkpoint that is not
// logged could not be found later. The page number must not be 0, which undoToCheckpoint reads as
// no checkpoint.
void FXWiperWizard::setCheckpoint(int32_t page) {
    da_command(DA_PUSH_SETTING, DA_UNLOGGED);
    da_command(DA_UNLOGGED, 0);
    da_command(DA_CHECKPOINT, static_cast<da_value>(page));
    da_command(DA_POP_SETTING, DA_UNLOGGED);
}

void FXWiperWizard::undoToCheckpoint(int32_t page) {
    getApp()->beginWaitCursor();
    da_command(DA_PUSH_SETTING, DA_UNLOGGED);
    da_command(DA_UNLOGGED, 0);
    // The cursor goes back checkpoint by checkpoint until it stands on the
    // page's own, which undoes it and everything logged after it.
    uint32_t value = da_log_checkpoint_value(false, 0);
    // Say the page is 7 and the log holds checkpoint 7 and later 9. The value starts at 9, one
    // step goes back behind it, the value becomes 7, one more step undoes that one and the loop
    // ends.
    for (;;) {
        if (value == 0) break;
        da_log_step(false, false, 0);
        if (value == static_cast<uint32_t>(page)) break;
        const uint32_t before = value;
        value = da_log_checkpoint_value(false, 0);
        // The same value after a step means the cursor did not get past that checkpoint, so the
        // loop gives up instead of spinning.
        if (value == before && value != static_cast<uint32_t>(page)) break;
    }
    da_command(DA_POP_SETTING, DA_UNLOGGED);
    getApp()->endWaitCursor();
}

int32_t FXWiperWizard::canGoBack(int32_t) {
    // Going forward again queues everything anew, so without this the log would hold the same
    // wipes twice.
    if (currentId == PAGE_SCHEDULE) {
        undoToCheckpoint(kWipeCheckpoint);
        forgetQueueing();
    }
    return 1;
}

void FXWiperWizard::updateNextOnDisks() {
    // The browser can report changes while another page is shown, and that page's Next button must
    // not follow the check marks.
    if (currentId != PAGE_DISKS) return;
    wizard_enable(nextButton, !diskBrowser->isListEmpty(LIST_CHECKED));
}

void FXWiperWizard::beforeShowPage(int32_t id) {
    // updateNextOnDisks goes by currentId, so the page about to be shown is judged by its id here.
    if (id == PAGE_DISKS) wizard_enable(nextButton, !diskBrowser->isListEmpty(LIST_CHECKED));
    if (id == PAGE_SCHEDULE && nextButton) nextButton->setText(wizard_message(1762));
    // A file must be chosen first; pages 5 and 12 only lead back.
    if ((id == PAGE_LOAD_FILE || id == PAGE_NOT_ALGORITHM || id == PAGE_SAVE_FAILED) && nextButton)
        nextButton->disable();
}

void FXWiperWizard::afterShowPage(int32_t) {}

// Keeps a disk's check mark equal to all of its partitions being checked. Marking an item sends
// this message again, so the handler runs nested inside its own calls to markItem, and the guard
// flag tells the two directions apart.
long FXWiperWizard::onDiskBrowserChanged(FXObject*, FXSelector, void* data) {
    const FXQDaBrowserItem* item = wizard_da_item(data);
    // Only the check marks tie disks to their partitions: a selection or
    // an enabled state says nothing about what is to be wiped.
    if (item && diskBrowser->getChangeRecord().list == LIST_CHECKED) {
        const bool checked = diskBrowser->isChecked(item);
        if (item->isDiskKind()) {
            // Take a checked disk with partitions P1 and P2. Unchecking P1 unchecks the disk, and
            // without the guard the disk's own message would then uncheck P2, which the user left
            // alone.
            if (!(flags_ & kFlagDiskGuard)) {
                std::unique_ptr<FXQBrowserIterator> children = diskBrowser->newChildIterator(item);
                for (children->first(); children->isValid(); children->next())
                    diskBrowser->markItem(LIST_CHECKED, children->current(), checked, true);
            }
        } else if (const FXQDaBrowserItem* parent = item->getParent(); parent && parent->isDiskKind()) {
            // Only the call that raised the guard lowers it, so a nested call cannot drop it while
            // an outer one still needs it.
            const bool held = (flags_ & kFlagDiskGuard) != 0;
            flags_ |= kFlagDiskGuard;
            const bool parent_checked = diskBrowser->isChecked(parent);
            if (!checked && parent_checked) {
                diskBrowser->markItem(LIST_CHECKED, parent, false, true);
            } else if (checked && !parent_checked) {
                // The disk follows only when its last unchecked partition is checked: two of three
                // leave it unchecked, and the loop stops at the first that is not.
                bool all = true;
                std::unique_ptr<FXQBrowserIterator> children = diskBrowser->newChildIterator(parent);
                for (children->first(); all && children->isValid(); children->next())
                    all = diskBrowser->isChecked(children->current());
                if (all) diskBrowser->markItem(LIST_CHECKED, parent, true, true);
            }
            if (!held) flags_ &= ~kFlagDiskGuard;
        }
    }
    updateNextOnDisks();
    return 1;
}

int32_t FXWiperWizard::canClose() {
    if (g_close_question_open) return 0;
    // A finished wizard closes without a question, since the user has already chosen to run the
    // queue.
    if (currentId == kFinished) return 1;
    g_close_question_open = true;
    FXQMessageBox::request question;
    question.owner = this;
    question.flags = MBOX_CONFIRMATION;
    question.text = wizard_message(1423);
    question.caption = wizard_message(1425);
    const uint32_t answer = FXQMessageBox::execute(question) & MBOX_BUTTONS_MASK;
    g_close_question_open = false;
    return answer == MBOX_YES ? 1 : 0;
}

// The last look before anything is written. The queue was made for the tables as they were read
// earlier, so a change on one of the disks discards it, and the 0 keeps the wizard open on the
// disks page.
int32_t FXWiperWizard::canFinish() {
    const FXWString changed = wiper_changed_tables_text(diskBrowser);
    if (changed.isEmpty()) return 1;
    wiper_show_error(this, changed);
    backToDisks();
    return 0;
}

void FXWiperWizard::backToDisks() {
    // The queue refers to the old layout, so it is undone before the disks are read again.
    undoToCheckpoint(kWipeCheckpoint);
    forgetQueueing();
    // The library reads disks again only while it watches for changes.
    if (auto* app = dynamic_cast<FXQDaApp*>(getApp())) {
        da_command(DA_WATCH_DISK_CHANGES, 1);
        app->onDisksChanged();
        da_command(DA_WATCH_DISK_CHANGES, 0);
    }
    // A check made on the old layout says nothing about the new one.
    diskBrowser->clearList(LIST_CHECKED, true);
    diskBrowser->invalidate(UINT32_MAX);
    // Drops the pages back to and including the disks page, which is shown afresh below. Pages 0,
    // 2 and 3 leave only 0, so Back cannot reach a page that was filled in for the old layout.
    while (!history.empty()) {
        const int32_t id = history.back().requestedId;
        history.pop_back();
        if (id == PAGE_DISKS) break;
    }
    // Must match the entry now last in the history; -1 stands for none.
    sectionHeadId = history.empty() ? -1 : history.back().sectionHead;
    showPage(PAGE_DISKS);
}

void FXWiperWizard::onMenuCommand() { wiper_open_about(this); }

void wiper_show_error(FXWindow* owner, const FXWString& text) {
    FXQMessageBox::request box;
    box.owner = owner;
    box.flags = MBOX_ERROR;
    box.text = text;
    box.buttons = MBOX_OK;
    FXQMessageBox::execute(box);
}

// Hides the wizard before the run, which is why the boxes from here on are owned by the root
// window. Apart from a granted cancel, the run ends in one box: the final dialog when no text was
// gathered, an error box otherwise.
void FXWiperWizard::onFinish() {
    hide();
    auto* app = dynamic_cast<WiperApplication*>(getApp());
    if (!app) return;
    ranWipes_ = true;
    // A disk the system holds would fail at the first sector of its wipe,
    // and one a FUSE daemon has open would be written under the daemon:
    // both are refused before anything is written.
    if (const FXWString refusal = wiper_disks_in_use_text(diskBrowser); !refusal.isEmpty()) {
        // A refused run still leaves an error as its result, so it cannot be taken for a success
        // by whoever reads runResult_.
        runResult_ = DA_ERR_NOT_WRITABLE;
        wiper_show_error(app->getRootWindow(), refusal);
        return;
    }
    app->beginRun();
    runResult_ = app->runPending();
    // A cancel the user asked for and was granted ends without a word.
    if (runResult_ == FXQDaApp::kCancelledResult) return;
    FXWString failure;
    if (runResult_ != 0) {
        failure = app->getErrorText(0, nullptr);
        // A failed run never ends in the final dialog, with or without a text.
        if (failure.isEmpty()) failure = FXWString(Processor::message_text(1471));
        // Where the run stopped, what it wrote and what not, object by object.
        if (const FXWString account = app->runAccount(); !account.isEmpty()) {
            failure.append(u' ');
            failure.append(account);
        }
    } else {
        // A result of 0 is not yet a success: each thing left undone adds a sentence, and any text
        // at all rules out the final dialog. Two objects left out and one refused format give
        // message 1774 with 2, a space, then 1537 with 1.
        failure = app->firstIgnoredError();
        // What was checked but never queued is not wiped: no success either.
        if (!leftOut_.empty()) {
            if (!failure.isEmpty()) failure.append(u' ');
            failure.append(FXWString(Processor::format_message_text(
                1774, static_cast<int64_t>(leftOut_.size()), wizard_name_list(leftOut_))));
        }
        // A format or delete refused when it was queued was never written.
        if (!stepsRefused_.empty()) {
            if (!failure.isEmpty()) failure.append(u' ');
            const auto count = static_cast<int64_t>(stepsRefused_.size());
            const FXWString names = wizard_name_list(stepsRefused_);
            failure.append(FXWString(partitionMode == WIPE_MODE_DELETE
                                         ? Processor::format_message_text(1538, count, names)
                                         : Processor::format_message_text(1537, count, names)));
        }
        // This list and the next come from the application after the run, while leftOut_ and
        // stepsRefused_ were settled when the wipes were queued.
        if (const std::vector<FXWString>& in_use = app->inUseLeftOut(); !in_use.empty()) {
            if (!failure.isEmpty()) failure.append(u' ');
            failure.append(FXWString(
                Processor::format_message_text(1304, static_cast<int64_t>(in_use.size()), wizard_name_list(in_use))));
            // A whole disk left out at its wipe's look lost its table before.
            if (const FXWString emptied = app->emptiedLeftOutText(); !emptied.isEmpty()) {
                failure.append(u' ');
                failure.append(emptied);
            }
        }
        if (const std::vector<FXWString>& beside = app->besideLeftOut(); !beside.empty()) {
            if (!failure.isEmpty()) failure.append(u' ');
            failure.append(FXWString(
                Processor::format_message_text(1318, static_cast<int64_t>(beside.size()), wizard_name_list(beside))));
        }
    }
    if (failure.isEmpty()) {
        wiper_show_final_dialog(app);
        return;
    }
    wiper_show_error(app->getRootWindow(), failure);
}
