// The application's user operations in the library's registry, answered
// through the engine's hooks; and the queueing of a browser's checked items
// as the library's model sees it (what the medium holds afterwards is
// judged through diskappdrv).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "diskaccess/da_init.h"
#include "diskaccess/front.h"
#include "diskaccess/hooks.h"
#include "diskaccess/user_operations.h"
#include "diskaccess/wipe_algorithm.h"
#include "diskaccess/wipe_random.h"
#include "appframe/text_view.h"
#include "diskviews/da_browser.h"
#include "disktools/da_color_control.h"
#include "diskviews/da_graph_layout.h"
#include "diskviews/da_graph_view.h"
#include "disktools/da_wizard_items.h"
#include "toolkit/dc_window.h"
#include "disktools/user_da_operation.h"
#include "diskviews/wipe_queue.h"
#include "disktools_fixture.h"
#include "front/front_context.h"
#include "front/command_log.h"
#include "front/fs_info.h"
#include "loop_device.h"
#include "toolkit/event.h"
#include "toolkit/keys.h"
#include "views/action_handler.h"
#include "widgets/color_well.h"
#include "widgets/label.h"
#include "toolkit/shell.h"

namespace wipe_queue_test {

using disktoolstest::DaAppFixture;

class CountingOperation : public FXQUserDAOperation {
public:
    uint64_t amountOfWork() override { return work; }
    uint32_t execute() override {
        ++runs;
        return answer;
    }
    uint64_t work = 0;
    uint32_t answer = 1;
    int runs = 0;
};

// One of the library's own operations, not the application's.
class LibraryOperation : public DaProcessor::UserOperation {
public:
    std::uint64_t GetAmountOfWork() override { return 0; }
    void GetDescription(Processor::String&) override {}
    bool Execute() override { return true; }
};

class UserOperationTest : public DaAppFixture {};

TEST_F(UserOperationTest, SmallestFreeIdsAndTheHooks) {
    Create(false);
    ASSERT_TRUE(DaProcessor::UserOperation::Registered().empty());
    auto* first = new CountingOperation;
    auto* second = new CountingOperation;
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(second->id, 2);
    EXPECT_EQ(second->key(), 0u);
    delete first;
    auto* third = new CountingOperation;
    EXPECT_EQ(third->id, 1);
    EXPECT_EQ(*FXQUserDAOperation::findById(2), second);
    EXPECT_EQ(FXQUserDAOperation::findById(5), FXQUserDAOperation::end());

    // The run hook: the low byte of execute; an unknown id fails.
    uint32_t id = 1;
    EXPECT_EQ(da_call_user_op_run_hook(0, 0, &id), 1);
    third->answer = 0x100;
    EXPECT_EQ(da_call_user_op_run_hook(0, 0, &id), 0);
    EXPECT_EQ(third->runs, 2);
    id = 99;
    EXPECT_EQ(da_call_user_op_run_hook(0, 0, &id), 0);

    // The size hook: the amount when found, the result left alone when not.
    third->work = 5'000'000'000ULL;
    uint32_t previous = 0, id_copy = 0;
    da_value argument = 1;
    uint64_t amount = 77;
    da_call_user_op_size_hook(0, &previous, &id_copy, &argument, &amount);
    EXPECT_EQ(amount, 5'000'000'000ULL);
    argument = 99;
    amount = 77;
    da_call_user_op_size_hook(0, &previous, &id_copy, &argument, &amount);
    EXPECT_EQ(amount, 77u);

    // Release by key deletes only the application's own operation.
    auto* library = new LibraryOperation;
    EXPECT_EQ(library->id, 3);
    library->queued = 7;
    second->setKey(7);
    EXPECT_EQ(FXQUserDAOperation::findByKey(7), second);
    da_call_user_op_release_hook(7);
    EXPECT_EQ(FXQUserDAOperation::findByKey(7), nullptr);
    EXPECT_EQ(FXQUserDAOperation::findById(2), FXQUserDAOperation::end());
    EXPECT_EQ(*FXQUserDAOperation::findById(3), library);
    da_call_user_op_release_hook(8);  // no such key: nothing happens
    delete library;
    delete third;
    EXPECT_TRUE(DaProcessor::UserOperation::Registered().empty());
}

// The run hook the application installed, called when no application is
// current any more: the operation fails and does not run.
TEST_F(UserOperationTest, WithoutAnApplicationNothingRunsAndNothingSucceeds) {
    Create(false);
    const da_user_op_run_hook trampoline = da_get_user_op_run_hook();
    ASSERT_NE(trampoline, nullptr);
    auto* operation = new CountingOperation;
    uint32_t id = static_cast<uint32_t>(operation->id);
    EXPECT_EQ(trampoline(0, 0, &id), 1);
    std::unique_ptr<disktoolstest::TestDaApp> gone = std::move(app);
    gone->destroy();
    gone.reset();
    ASSERT_EQ(FXQuorvelApp::current(), nullptr);
    EXPECT_EQ(trampoline(0, 0, &id), 0);
    EXPECT_EQ(operation->runs, 1);
    delete operation;
}

// A disk of more than 2^32 sectors (a sparse image file) checked whole is
// queued whole; nothing is committed.
TEST_F(UserOperationTest, ADiskBeyond32BitSectorsIsQueuedWhole) {
    Create(false);
    const std::string image = dir.file("big.img");
    ASSERT_EQ(wipertest::run_command("truncate -s 3T " + image), 0);
    disktoolstest::DiscoverOnly({image});
    WProgramRandom random;
    WContainer algorithms;
    ASSERT_TRUE(algorithms.Parse("[COMMON]\r\nCP = UTF-8\r\n\r\n[Twice]\r\nwrite = 0x00\r\nwrite = 0xFF\r\n", &random));
    {
        disktoolstest::BrowserRef browser(new FXQDaBrowser(app.get(), nullptr, 0));
        std::unique_ptr<FXQBrowserIterator> disks = browser->newChildIterator(nullptr);
        disks->first();
        ASSERT_TRUE(disks->isValid());
        browser->markItem(LIST_CHECKED, disks->current(), true, false);
        wiper_queue_wipe(browser.get(), algorithms.Algorithms().front().get(), WIPE_MODE_DELETE);
    }
    ASSERT_EQ(DaProcessor::UserOperation::Registered().size(), 1u);
    auto* op = dynamic_cast<DaProcessor::AlgorithmWipeOperation*>(DaProcessor::UserOperation::Registered().front());
    ASSERT_TRUE(op);
    EXPECT_EQ(op->first_sector, 0u);
    EXPECT_EQ(op->sector_count, 6442450944ull);
    EXPECT_EQ(op->GetAmountOfWork(), 2 * 6442450944ull);
    delete op;
    da_shutdown();
    disktoolstest::AllowOnly({});
    da_context_reset();
}

// Two primaries, a 40 MiB gap, a Linux primary and an extended partition
// with two logicals.
const char* const kQueueModelLayout =
    "label: dos\\n"
    "start=2048, size=8192, type=c, bootable\\n"
    "start=10240, size=8192, type=c\\n"
    "start=100352, size=8192, type=83\\n"
    "start=108544, size=32768, type=5\\n"
    "start=110592, size=8192, type=83\\n"
    "start=120832, size=8192, type=83\\n";

class WipeQueueTest : public DaAppFixture {
protected:
    void SetUp() override {
        const std::string why = wipertest::LoopDevice::unavailable_reason();
        if (!why.empty()) GTEST_SKIP() << why;
        if (!wipertest::have_program("sfdisk")) GTEST_SKIP() << "sfdisk missing";
        loop = std::make_unique<wipertest::LoopDevice>(dir.file("disk.img"), 96ull << 20);
        ASSERT_TRUE(loop->ok());
        ASSERT_EQ(wipertest::run_command(std::string("printf '") + kQueueModelLayout + "' | sfdisk -q " +
                                         loop->device() + " >/dev/null 2>&1"),
                  0);
        Create(false);
        disktoolstest::DiscoverOnly({loop->device()});
        ASSERT_TRUE(algorithms.Parse("[COMMON]\r\nCP = UTF-8\r\n\r\n[Zeros]\r\nwrite = 0x00\r\n", &random));
        algorithm = algorithms.Algorithms().front().get();
        browser.reset(new FXQDaBrowser(app.get(), nullptr, 0));
        std::unique_ptr<FXQBrowserIterator> disks = browser->newChildIterator(nullptr);
        disks->first();
        ASSERT_TRUE(disks->isValid());
        disk.reset(static_cast<FXQDaBrowserItem*>(disks->current()->clone()));
        std::unique_ptr<FXQBrowserIterator> it = browser->newChildIterator(disk.get());
        for (it->first(); it->isValid(); it->next())
            holders.emplace_back(static_cast<FXQDaHolder*>(it->current()->clone()));
        registered_before = Registered();
    }
    void TearDown() override {
        for (DaProcessor::UserOperation* op : NewOperations()) delete op;
        browser.reset();
        da_shutdown();
        disktoolstest::AllowOnly({});
        da_context_reset();
        loop.reset();
    }
    static std::set<DaProcessor::UserOperation*> Registered() {
        return {DaProcessor::UserOperation::Registered().begin(), DaProcessor::UserOperation::Registered().end()};
    }
    // The wipes queued since the test began, in registration order.
    std::vector<DaProcessor::AlgorithmWipeOperation*> NewOperations() {
        std::vector<DaProcessor::AlgorithmWipeOperation*> found;
        for (DaProcessor::UserOperation* op : DaProcessor::UserOperation::Registered())
            if (!registered_before.count(op))
                if (auto* wipe = dynamic_cast<DaProcessor::AlgorithmWipeOperation*>(op)) found.push_back(wipe);
        return found;
    }
    const FXQDaHolder* At(uint64_t first) const {
        for (const auto& holder : holders)
            if (holder->firstSector() == first) return holder.get();
        return nullptr;
    }
    struct Selection {
        da_value computer, disk, enum_disk, partition, unlogged;
        bool operator==(const Selection&) const = default;
    };
    static Selection Selected() {
        return {da_get_value(DA_COMPUTER), da_get_value(DA_DISK), da_get_value(DA_ENUM_DISK),
                da_get_value(DA_PARTITION), da_get_value(DA_UNLOGGED)};
    }
    // The shell on the screen, its pending work done, and the graph views laid out.
    void ShowLaidOut(FXShell* shell, std::initializer_list<FXQDaGraphView*> views) {
        shell->create();
        shell->show();
        app->refresh();
        app->runPendingEvents(nullptr);
        for (FXQDaGraphView* view : views) view->layout();
    }
    // The browser's chore and the screen's pending work, as the loop runs them.
    void Settle() {
        browser->onChore(nullptr, 0, nullptr);
        app->refresh();
        app->runPendingEvents(nullptr);
    }
    // A key pressed in the view, then settled; whether the view took it.
    bool Press(FXQDaGraphView* target, uint32_t code, uint32_t state = 0) {
        FXEvent event;
        event.code = code;
        event.state = state;
        const long handled = target->dispatchMessage(nullptr, fxsel(SEL_KEYPRESS, 0), &event);
        Settle();
        return handled != 0;
    }

    std::unique_ptr<wipertest::LoopDevice> loop;
    WProgramRandom random;
    WContainer algorithms;
    WAlgorithm* algorithm = nullptr;
    disktoolstest::BrowserRef browser;
    std::unique_ptr<FXQDaBrowserItem> disk;
    std::vector<std::unique_ptr<FXQDaHolder>> holders;
    std::set<DaProcessor::UserOperation*> registered_before;
};

// The selection and the logging mode are the same after a queueing, with
// or without anything checked.
TEST_F(WipeQueueTest, TheSelectionStaysAndNothingCheckedQueuesNothing) {
    const FXQDaHolder* logical = At(120832);
    ASSERT_TRUE(logical);
    da_command(DA_DISK, disk->diskHandle());
    da_command(DA_ENUM_DISK, disk->diskHandle());
    da_command(DA_HOLDER, logical->identity());
    da_command(DA_UNLOGGED, 1);
    const Selection before = Selected();
    ASSERT_NE(before.partition, 0u);

    wiper_queue_wipe(browser.get(), algorithm, WIPE_MODE_DELETE);
    EXPECT_EQ(Selected(), before);
    EXPECT_TRUE(NewOperations().empty());

    browser->markItem(LIST_CHECKED, At(2048), true, false);
    wiper_queue_wipe(browser.get(), algorithm, WIPE_MODE_DELETE);
    EXPECT_EQ(Selected(), before);
    EXPECT_EQ(NewOperations().size(), 1u);
}

// The partition kinds, a free area and a disk: the partition flag, the
// range, and holders of a checked disk left to the disk's wipe.
TEST_F(WipeQueueTest, OneWipePerCheckedObject) {
    const FXQDaHolder* primary = At(10240);
    const FXQDaHolder* gap = At(18432);
    ASSERT_TRUE(primary && gap);
    browser->markItem(LIST_CHECKED, primary, true, false);
    browser->markItem(LIST_CHECKED, gap, true, false);
    wiper_queue_wipe(browser.get(), algorithm, WIPE_MODE_PLAIN);
    auto ops = NewOperations();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_TRUE(ops[0]->partition);
    EXPECT_EQ(ops[0]->first_sector, 10240u);
    EXPECT_TRUE(ops[1]->partition);
    EXPECT_EQ(ops[1]->first_sector, 18432u);
    EXPECT_EQ(ops[1]->sector_count, 100352u - 18432u);
    for (auto* op : ops) delete op;

    browser->markItem(LIST_CHECKED, disk.get(), true, false);
    wiper_queue_wipe(browser.get(), algorithm, WIPE_MODE_DELETE);
    ops = NewOperations();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_FALSE(ops[0]->partition);
    EXPECT_EQ(ops[0]->first_sector, 0u);
    EXPECT_EQ(ops[0]->sector_count, (96ull << 20) / 512);
}

// A disk checked with all it holds is wiped whole in every mode: its table
// goes in the model first, and nothing on it gets a wipe or a command of
// its own, which would write the old table back over the wiped disk.
TEST_F(WipeQueueTest, ADiskCheckedWithItsPartitionsIsWipedWholeAndNothingElse) {
    browser->markItem(LIST_CHECKED, disk.get(), true, false);
    for (const auto& holder : holders) browser->markItem(LIST_CHECKED, holder.get(), true, false);
    for (uint32_t mode : {WIPE_MODE_PLAIN, WIPE_MODE_DELETE, WIPE_MODE_FORMAT}) {
        SCOPED_TRACE(mode);
        const uint32_t from = da_log_length();
        const WipeQueueResult queued = wiper_queue_wipe(browser.get(), algorithm, mode);
        EXPECT_EQ(queued.queued, 1u);
        EXPECT_EQ(queued.left_out, 0u);
        auto ops = NewOperations();
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_FALSE(ops[0]->partition);
        EXPECT_EQ(ops[0]->sector_count, (96ull << 20) / 512);
        std::vector<da_log_view_entry> log(da_log_length());
        log.resize(da_log_entries(log.data(), static_cast<uint32_t>(log.size())));
        std::vector<uint32_t> codes;
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].code == DA_WIPE_DISK || log[i].code == DA_QUEUE_USER_OPERATION ||
                log[i].code == DA_DELETE_PARTITION || log[i].code == DA_EDIT_FS)
                codes.push_back(log[i].code);
        EXPECT_EQ(codes, (std::vector<uint32_t>{DA_WIPE_DISK, DA_QUEUE_USER_OPERATION}));
        for (auto* op : ops) delete op;
        da_log_clear();
        da_reset_model();
    }
}

// The last page left backwards and entered again, ten times, as the wizard
// does it: the log is stepped back over its checkpoint, and queueing again
// releases the operations whose entries go, so one stays registered.
TEST_F(WipeQueueTest, QueueingAgainAfterAnUndoLeavesOneOperation) {
    const da_user_op_release_hook saved = da_get_user_op_release_hook();
    da_set_user_op_release_hook([](uint32_t serial) { DaProcessor::UserOperation::ReleaseQueued(serial); });
    browser->markItem(LIST_CHECKED, At(10240), true, false);
    for (int round = 0; round < 10; ++round) {
        da_command(DA_UNLOGGED, 0);
        da_command(DA_CHECKPOINT, 255);
        EXPECT_EQ(wiper_queue_wipe(browser.get(), algorithm, WIPE_MODE_DELETE).queued, 1u);
        EXPECT_EQ(NewOperations().size(), 1u) << "round " << round;
        da_log_step(false, false, 0);
    }
    da_set_user_op_release_hook(saved);
}

// A partition deleted in the model after it was checked is left out:
// nothing is wiped in its place, in any mode.
TEST_F(WipeQueueTest, APartitionDeletedAfterItWasCheckedIsLeftOut) {
    const FXQDaHolder* logical = At(110592);
    const FXQDaHolder* primary = At(2048);
    ASSERT_TRUE(logical && primary);
    browser->markItem(LIST_CHECKED, logical, true, false);
    browser->markItem(LIST_CHECKED, primary, true, false);
    da_command(DA_UNLOGGED, 0);
    da_command(DA_DISK, disk->diskHandle());
    da_command(DA_HOLDER, logical->identity());
    da_command(DA_DELETE_PARTITION, 0);
    da_command(DA_PARTITION, 0);

    for (uint32_t mode : {WIPE_MODE_PLAIN, WIPE_MODE_FORMAT, WIPE_MODE_DELETE}) {
        SCOPED_TRACE(mode);
        wiper_queue_wipe(browser.get(), algorithm, mode);
        auto ops = NewOperations();
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_TRUE(ops[0]->partition);
        EXPECT_LE(ops[0]->first_sector, 2048u);
        EXPECT_EQ(ops[0]->first_sector + ops[0]->sector_count, 2048u + 8192u);
        for (auto* op : ops) delete op;
    }
}

// Objects left out are named as the browser knew them, in the order they
// were checked; one that lies on a disk wiped whole is wiped with it and
// is not named.
TEST_F(WipeQueueTest, ObjectsLeftOutAreNamedUnlessTheirDiskIsWipedWhole) {
    for (const auto& holder : holders) holder->load();
    const FXQDaHolder* linux_primary = At(100352);
    const FXQDaHolder* gap = At(18432);
    const FXQDaHolder* primary = At(2048);
    ASSERT_TRUE(linux_primary && gap && primary);
    browser->markItem(LIST_CHECKED, linux_primary, true, false);
    browser->markItem(LIST_CHECKED, primary, true, false);
    browser->markItem(LIST_CHECKED, gap, true, false);
    // The partition goes in the model, and the gap before it grows.
    da_command(DA_UNLOGGED, 0);
    da_command(DA_DISK, disk->diskHandle());
    da_command(DA_HOLDER, linux_primary->identity());
    da_command(DA_DELETE_PARTITION, 0);
    da_command(DA_PARTITION, 0);
    const uint32_t logged = da_log_length();

    WipeQueueResult queued = wiper_queue_wipe(browser.get(), algorithm, WIPE_MODE_PLAIN);
    EXPECT_EQ(queued.queued, 1u);
    EXPECT_EQ(queued.left_out, 2u);
    std::vector<std::string> names;
    for (const FXWString& name : queued.left_out_names) names.push_back(Utf8(name));
    EXPECT_EQ(names, (std::vector<std::string>{"partition 3 of disk 1", "the free space at sector 18432 of disk 1"}));
    // Only the queued wipe's commands were logged, none of the looking.
    std::vector<da_log_view_entry> log(da_log_length());
    log.resize(da_log_entries(log.data(), static_cast<uint32_t>(log.size())));
    for (size_t i = logged; i < log.size(); ++i)
        EXPECT_FALSE(log[i].code == DA_HOLDER && log[i].argument == linux_primary->identity()) << "entry " << i;
    for (auto* op : NewOperations()) delete op;

    browser->markItem(LIST_CHECKED, disk.get(), true, false);
    queued = wiper_queue_wipe(browser.get(), algorithm, WIPE_MODE_PLAIN);
    EXPECT_EQ(queued.queued, 1u);
    EXPECT_EQ(queued.left_out, 0u);
    EXPECT_TRUE(queued.left_out_names.empty());
}

// The application's volume text reads another holder inside a settings
// frame: the partition selected before is selected afterwards.
TEST_F(WipeQueueTest, VolumeTextLeavesTheSelection) {
    const FXQDaHolder* logical = At(120832);
    const FXQDaHolder* primary = At(2048);
    ASSERT_TRUE(logical && primary);
    da_command(DA_DISK, disk->diskHandle());
    da_command(DA_ENUM_DISK, disk->diskHandle());
    da_command(DA_HOLDER, logical->identity());
    const Selection before = Selected();
    ASSERT_NE(before.partition, 0u);
    app->volumeText(primary->identity(), true);
    EXPECT_EQ(Selected(), before);
}

// The schedule shows one line per queued wipe, each ended by a line feed,
// and a reset after the queue changed shows the new list. Without its
// widget a reset does nothing.
TEST_F(WipeQueueTest, TheScheduleShowsTheQueueAsItStandsAtEachReset) {
    FXQWizardDASchedule schedule(0x3C00, 0);
    schedule.reset();
    auto* shell = new FXShell(app.get(), 0, 0, 0, 400, 300);
    schedule.createWidget(shell, nullptr, 0);
    auto* view = dynamic_cast<FXQTextView*>(schedule.getWidget());
    ASSERT_TRUE(view);
    EXPECT_NE(view->getParent(), shell) << "options 0x3000 put the view into a frame of its own";
    shell->create();

    schedule.reset();
    EXPECT_TRUE(view->getText().isEmpty());

    browser->markItem(LIST_CHECKED, At(2048), true, false);
    browser->markItem(LIST_CHECKED, At(10240), true, false);
    wiper_queue_wipe(browser.get(), algorithm, WIPE_MODE_PLAIN);
    schedule.reset();
    std::string text = Utf8(view->getText());
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find("1 of 2: "), 0u) << text;

    browser->markItem(LIST_CHECKED, At(2048), false, false);
    browser->markItem(LIST_CHECKED, At(10240), false, false);
    da_reset_model();
    schedule.reset();
    text = Utf8(view->getText());
    EXPECT_TRUE(text.empty()) << text;
    EXPECT_TRUE(schedule.readValue(nullptr));
    delete shell;
}

// The graph view over the loop disk: one line, a box per holder ending at
// the line's edge, disk boxes as wide as the shared width. Pictures are
// rendered once: focus, checks and repaints render nothing new; a kind
// colour change renders the boxes of that kind again.
TEST_F(WipeQueueTest, TheGraphViewRendersEachBoxOnce) {
    auto* shell = new FXShell(app.get(), 0, 0, 0, 800, 600);
    auto* view = new FXQDaGraphView(shell, browser.get(), DAGRAPH_CROSS_CHECK);
    view->position(0, 0, 800, 400);
    ShowLaidOut(shell, {view});

    std::vector<FXQDaGraphViewItem*> boxes;
    for (auto it = view->begin(); !it.isEnd(); view->next(it))
        if (auto* box = dynamic_cast<FXQDaGraphHolderItem*>(it.element())) boxes.push_back(box);
    ASSERT_EQ(boxes.size(), holders.size());
    auto* line = dynamic_cast<FXQDaGraphViewLine*>(boxes[0]->getParent());
    ASSERT_TRUE(line);
    const auto* disk_box = line->getChildren().front();
    EXPECT_EQ(disk_box->getWidth(), disktools::GraphDiskBoxWidth());
    const FXQTerminal* last = line->getChildren().back();
    EXPECT_EQ(last->getX() + last->getWidth(), line->getWidth());
    for (auto* box : boxes) EXPECT_GE(box->getWidth(), 24);

    auto draw = [&] {
        FXDCWindow dc(view);
        view->draw(dc, FXRect(0, 0, view->getWidth(), view->getHeight()));
    };
    draw();
    for (auto* box : boxes) EXPECT_TRUE(box->hasCache());
    const uint64_t before = FXQDaGraphViewItem::renderCount();
    const uint64_t first = 0;
    draw();
    browser->markItem(LIST_CHECKED, boxes[1]->getBrowserItem(), true, false);
    view->setFocusElement(boxes[2], 0, 0);
    draw();
    EXPECT_EQ(FXQDaGraphViewItem::renderCount() - before, first);

    const FXColor saved = FXQDaBrowser::kindColors[FXQDaBrowser::COLOR_PRIMARY];
    FXQDaBrowser::setKindColor(FXQDaBrowser::COLOR_PRIMARY, 0xff123456u);
    view->refresh(BROWSER_DISPLAY_CHANGED);
    draw();
    size_t primaries = 0;
    for (auto* box : boxes) primaries += box->getBrowserItem()->getKind() == FXQDaBrowserItem::KIND_PRIMARY;
    EXPECT_EQ(FXQDaGraphViewItem::renderCount() - before, first + primaries);
    FXQDaBrowser::setKindColor(FXQDaBrowser::COLOR_PRIMARY, saved);

    // A narrower view renders again the boxes whose size changed, and only
    // those.
    std::vector<int32_t> widths;
    for (auto* box : boxes) widths.push_back(box->getWidth());
    view->position(0, 0, 600, 400);
    view->layout();
    size_t resized = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const bool changed = boxes[i]->getWidth() != widths[i];
        resized += changed;
        EXPECT_EQ(boxes[i]->hasCache(), !changed) << i;
    }
    EXPECT_GT(resized, 0u);
    const uint64_t before_resize = FXQDaGraphViewItem::renderCount();
    draw();
    EXPECT_EQ(FXQDaGraphViewItem::renderCount() - before_resize, resized);

    // The relayout broadcast lets every picture go, the disk box's too.
    view->dispatchMessage(nullptr, fxsel(SEL_RELAYOUT, 0), nullptr);
    for (auto* box : boxes) EXPECT_FALSE(box->hasCache());
    EXPECT_FALSE(static_cast<const FXQDaGraphViewItem*>(disk_box)->hasCache());
    const uint64_t before_relayout = FXQDaGraphViewItem::renderCount();
    draw();
    EXPECT_EQ(FXQDaGraphViewItem::renderCount() - before_relayout, boxes.size() + 1);
    delete shell;
}

// Keys: Right and Left move the focus along the line and skip a disabled
// box; Space checks the focused box; with the passive option the arrows
// never move the focus.
TEST_F(WipeQueueTest, GraphViewKeys) {
    auto* shell = new FXShell(app.get(), 0, 0, 0, 800, 600);
    auto* view = new FXQDaGraphView(shell, browser.get(), 0);
    auto* passive = new FXQDaGraphView(shell, browser.get(), BROWSERVIEW_PASSIVE);
    view->position(0, 0, 800, 200);
    passive->position(0, 200, 800, 200);
    ShowLaidOut(shell, {view, passive});
    // The boxes are rebuilt as the model changes: keep their items.
    std::vector<std::unique_ptr<FXQBrowserItem>> items;
    for (auto it = view->begin(); !it.isEnd(); view->next(it))
        if (auto* box = dynamic_cast<FXQDaGraphHolderItem*>(it.element())) items.emplace_back(box->getBrowserItem()->clone());
    ASSERT_GE(items.size(), 4u);
    auto focused = [](FXQDaGraphView* target, const std::unique_ptr<FXQBrowserItem>& item) {
        const FXQBrowserItem* focus = target->getFocusBrowserItem();
        return focus && focus->equals(item.get());
    };
    view->activateItem(items[0].get(), 0, 0);
    browser->markItem(LIST_DISABLED, items[1].get(), true, false);
    Settle();
    ASSERT_TRUE(focused(view, items[0]));
    EXPECT_TRUE(Press(view, FX_KEYSYM_RIGHT));
    EXPECT_TRUE(focused(view, items[2])) << "the disabled box is skipped";
    EXPECT_TRUE(Press(view, FX_KEYSYM_KP_LEFT));
    EXPECT_TRUE(focused(view, items[0]));

    // The wizard's mode: a click checks.
    browser->setClickChecks(1);
    EXPECT_FALSE(browser->isChecked(items[0].get()));
    EXPECT_TRUE(Press(view, FX_KEYSYM_SPACE));
    EXPECT_TRUE(browser->isChecked(items[0].get()));
    // Space with modifier bit 4 runs action 5 only when the model offers it.
    EXPECT_FALSE(Press(view, FX_KEYSYM_SPACE, 4));

    const FXQBrowserItem* before = passive->getFocusBrowserItem();
    std::unique_ptr<FXQBrowserItem> kept(before ? before->clone() : nullptr);
    EXPECT_TRUE(Press(passive, FX_KEYSYM_RIGHT));
    EXPECT_TRUE(Press(passive, FX_KEYSYM_DOWN));
    const FXQBrowserItem* after = passive->getFocusBrowserItem();
    EXPECT_TRUE(kept ? after && after->equals(kept.get()) : after == nullptr);
    EXPECT_FALSE(Press(view, 'x'));
    delete shell;
}

// Offers the actions it is given and notes the ones that ran.
class OfferedActions : public FXQActionHandler {
public:
    explicit OfferedActions(std::set<uint32_t> offered) : offered_(std::move(offered)) {}
    bool isActionAvailable(uint32_t action) override { return offered_.count(action) != 0; }
    bool performAction(uint32_t action, void*) override {
        ran.push_back(action);
        return true;
    }
    std::vector<uint32_t> ran;

private:
    std::set<uint32_t> offered_;
};

// Views lower and narrower than their line: Page Up and Down page through
// it, and so do Up and Down with the passive option, where Left pages
// towards the line's end and Right back. Space with modifier bit 4 and
// Delete run action 5 when the model offers it, Insert action 6 only then.
TEST_F(WipeQueueTest, GraphViewPagesAndActions) {
    auto* shell = new FXShell(app.get(), 0, 0, 0, 800, 600);
    auto* view = new FXQDaGraphView(shell, browser.get(), 0);
    auto* passive = new FXQDaGraphView(shell, browser.get(), BROWSERVIEW_PASSIVE);
    view->position(0, 0, 150, 40);
    passive->position(0, 100, 150, 40);
    ShowLaidOut(shell, {view, passive});
    struct Step {
        FXQDaGraphView* target;
        uint32_t code;
        bool scrolled;  // away from the start afterwards
        bool horizontal;
    };
    const Step steps[] = {
        {view, FX_KEYSYM_PAGE_DOWN, true, false},   {view, FX_KEYSYM_KP_PAGE_UP, false, false},
        {passive, FX_KEYSYM_KP_PAGE_DOWN, true, false}, {passive, FX_KEYSYM_PAGE_UP, false, false},
        {passive, FX_KEYSYM_DOWN, true, false},     {passive, FX_KEYSYM_KP_UP, false, false},
        {passive, FX_KEYSYM_LEFT, true, true},      {passive, FX_KEYSYM_RIGHT, false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.code);
        EXPECT_TRUE(Press(step.target, step.code));
        const int32_t at = step.horizontal ? step.target->getXPosition() : step.target->getYPosition();
        if (step.scrolled)
            EXPECT_LT(at, 0);
        else
            EXPECT_EQ(at, 0);
    }

    auto* actions = new OfferedActions({5});
    browser->setActionHandler(actions);
    FXQBrowserItem* first = nullptr;
    for (auto it = view->begin(); !it.isEnd() && !first; view->next(it))
        if (dynamic_cast<FXQDaGraphHolderItem*>(it.element())) first = it.element()->getBrowserItem();
    ASSERT_TRUE(first);
    std::unique_ptr<FXQBrowserItem> focus(first->clone());
    view->activateItem(focus.get(), 0, 0);
    Settle();
    EXPECT_TRUE(Press(view, FX_KEYSYM_SPACE, 4));
    EXPECT_TRUE(Press(view, FX_KEYSYM_KP_DELETE));
    EXPECT_FALSE(Press(view, FX_KEYSYM_INSERT));
    EXPECT_TRUE(Press(view, FX_KEYSYM_SPACE)) << "plain Space clicks the focus item";
    EXPECT_EQ(actions->ran, (std::vector<uint32_t>{5, 5}));
    delete shell;
}

// The tooltip shows the box under the pointer once the pointer has moved
// over the view with no button or Shift or Control held; a key press
// ends it.
TEST_F(WipeQueueTest, GraphViewTooltipFollowsThePointer) {
    auto* shell = new FXShell(app.get(), 0, 0, 0, 800, 600);
    auto* view = new FXQDaGraphView(shell, browser.get(), 0);
    auto* tip = new FXLabel(shell, FXWString());
    view->position(0, 0, 800, 200);
    tip->position(0, 300, 200, 20);
    ShowLaidOut(shell, {view});
    FXQDaGraphViewItem* box = nullptr;
    for (auto it = view->begin(); !it.isEnd(); view->next(it))
        if (auto* holder = dynamic_cast<FXQDaGraphHolderItem*>(it.element()); holder && holder->getWeight() > 0)
            box = holder;
    ASSERT_TRUE(box);
    FXEvent at;
    at.win_x = box->getParent()->getX() + box->getX() + box->getWidth() / 2;
    at.win_y = box->getParent()->getY() + box->getY() + box->getHeight() / 2;
    auto asked = [&] {
        tip->setText(FXWString());
        return view->dispatchMessage(tip, fxsel(SEL_UPDATE, FXWindow::ID_QUERY_TIP), &at) != 0;
    };
    EXPECT_FALSE(asked()) << "no pointer yet";
    struct Case {
        uint32_t state;
        bool shown;
    };
    for (const Case& c : {Case{0, true}, Case{FX_STATE_LEFTBUTTON, false}, Case{FX_STATE_SHIFT, false},
                          Case{FX_STATE_CAPSLOCK, true}}) {
        SCOPED_TRACE(c.state);
        FXEvent key;
        key.code = 'x';
        view->dispatchMessage(nullptr, fxsel(SEL_KEYPRESS, 0), &key);
        EXPECT_FALSE(asked());
        FXEvent motion = at;
        motion.state = c.state;
        EXPECT_TRUE(view->dispatchMessage(nullptr, fxsel(SEL_MOTION, 0), &motion));
        EXPECT_EQ(asked(), c.shown);
        EXPECT_EQ(tip->getText(), c.shown ? box->getTipText() : FXWString());
    }
    EXPECT_FALSE(box->getTipText().isEmpty());
    delete shell;
}

// Disks whose handles agree in their low 32 bits still get lines of their
// own; a handle keeps its line; an extended partition has none.
TEST_F(WipeQueueTest, GraphViewLinesOfDiskHandles) {
    struct HandleDisk : FXQDaDisk {
        HandleDisk(const FXQDaDisk& real, da_value handle) : FXQDaDisk(real), handle_(handle) {}
        da_value diskHandle() const override { return handle_; }
        da_value handle_;
    };
    auto* shell = new FXShell(app.get(), 0, 0, 0, 800, 600);
    auto* view = new FXQDaGraphView(shell, browser.get(), 0);
    const auto* real = dynamic_cast<const FXQDaDisk*>(disk.get());
    ASSERT_TRUE(real);
    const HandleDisk low(*real, 0x12345678), high(*real, 0x100000000ull + 0x12345678), other(*real, 0x12345679);
    ASSERT_TRUE(low.getKind() >= FXQDaBrowserItem::KIND_DISK && low.getKind() <= FXQDaBrowserItem::KIND_DISK_VOLUMES);
    const uint32_t a = view->getGroupId(&low), b = view->getGroupId(&high), c = view->getGroupId(&other);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(b, c);
    EXPECT_EQ(view->getGroupId(&high), b);
    for (uint32_t id : {a, b, c}) EXPECT_NE(id, FXQBrowserViewGroup::kNoGroup);
    FXQDaExtended extended;
    EXPECT_EQ(view->getGroupId(&extended), FXQBrowserViewGroup::kNoGroup);
    delete shell;
}

// One pick in a legend entry reaches every browser: both graph views,
// each over its own model, render their primary boxes again and the
// entry's well shows the colour. Picking it again sends nothing.
TEST_F(WipeQueueTest, OnePickReachesBothViewsAndTheLegend) {
    disktoolstest::BrowserRef second(new FXQDaBrowser(app.get(), nullptr, 0));
    auto* shell = new FXShell(app.get(), 0, 0, 0, 800, 600);
    const auto views = std::array{new FXQDaGraphView(shell, browser.get(), 0), new FXQDaGraphView(shell, second.get(), 0)};
    auto* legend = new FXQDaColorControl(shell, browser.get(), FXQDaBrowser::COLOR_PRIMARY, 0x400);
    views[0]->position(0, 0, 800, 100);
    views[1]->position(0, 100, 800, 100);
    legend->position(0, 200, 300, 30);
    shell->create();
    shell->show();
    auto settle = [&] {
        while (app->runExtraChore()) {
        }
        app->refresh();
        app->runPendingEvents(nullptr);
    };
    settle();
    auto draw = [&] {
        for (FXQDaGraphView* view : views) {
            view->layout();
            FXDCWindow dc(view);
            view->draw(dc, FXRect(0, 0, view->getWidth(), view->getHeight()));
        }
    };
    draw();
    size_t primaries = 0;
    for (FXQDaGraphView* view : views)
        for (auto it = view->begin(); !it.isEnd(); view->next(it))
            primaries += it.element()->getBrowserItem()->getKind() == FXQDaBrowserItem::KIND_PRIMARY;
    ASSERT_GT(primaries, 0u);
    const uint64_t before = FXQDaGraphViewItem::renderCount();

    const FXColor saved = FXQDaBrowser::kindColors[FXQDaBrowser::COLOR_PRIMARY];
    const FXColor picked = saved ^ 0x00406080u;
    auto pick = [&](FXColor colour) {
        legend->dispatchMessage(legend->getWell(), fxsel(SEL_COMMAND, FXQDaColorControl::ID_COLOR),
                                reinterpret_cast<void*>(static_cast<uintptr_t>(colour)));
    };
    pick(picked);
    settle();
    EXPECT_EQ(legend->getWell()->getRGBA(), picked);
    draw();
    EXPECT_EQ(FXQDaGraphViewItem::renderCount() - before, primaries);

    pick(picked);
    EXPECT_EQ(browser->getPendingChanges(), 0u);
    EXPECT_EQ(second->getPendingChanges(), 0u);

    FXQDaBrowser::setKindColor(FXQDaBrowser::COLOR_PRIMARY, saved);
    settle();
    delete shell;
}

// The nine pictures are loaded by the first graph view and let go by the
// last; each view takes the check mark of its option. On the screen a
// marked partition shows the red mark at its band's left and a selected
// box the red bar at its foot.
TEST_F(WipeQueueTest, GraphViewPicturesAreSharedAndCounted) {
    using Base = FXQDaBaseGraphView;
    ASSERT_EQ(Base::sharedImageUsers(), 0u);
    EXPECT_EQ(Base::sharedImage(Base::IMAGE_BOX), nullptr);
    const FXQDaHolder* marked = At(2048);
    const FXQDaHolder* plain = At(10240);
    ASSERT_TRUE(marked && plain);
    ASSERT_EQ(marked->getKind(), plain->getKind());
    da_command(DA_HOLDER, marked->identity());
    da_command(DA_MARK, 0);
    browser->markItem(LIST_SELECTED, plain, true, false);

    auto* shell = new FXShell(app.get(), 0, 0, 0, 800, 600);
    auto* cross = new FXQDaGraphView(shell, browser.get(), DAGRAPH_CROSS_CHECK);
    auto* disc = new FXQDaGraphView(shell, browser.get(), 0);
    cross->position(0, 0, 800, 100);
    disc->position(0, 100, 800, 100);
    shell->create();
    shell->show();
    EXPECT_EQ(Base::sharedImageUsers(), 2u);
    for (uint32_t i = 0; i < Base::IMAGE_COUNT; ++i) EXPECT_NE(Base::sharedImage(i), nullptr) << i;
    EXPECT_EQ(cross->checkMark(), Base::sharedImage(Base::IMAGE_CROSS));
    EXPECT_EQ(disc->checkMark(), Base::sharedImage(Base::IMAGE_DISC));

    app->refresh();
    app->runPendingEvents(nullptr);
    cross->layout();
    FXQDaGraphViewItem* marked_box = nullptr;
    FXQDaGraphViewItem* plain_box = nullptr;
    for (auto it = cross->begin(); !it.isEnd(); cross->next(it)) {
        auto* box = dynamic_cast<FXQDaGraphHolderItem*>(it.element());
        if (box && box->getBrowserItem()->equals(marked)) marked_box = box;
        if (box && box->getBrowserItem()->equals(plain)) plain_box = box;
    }
    ASSERT_TRUE(marked_box && plain_box);
    {
        FXDCWindow dc(cross);
        cross->draw(dc, FXRect(0, 0, cross->getWidth(), cross->getHeight()));
        auto red = [&](const FXQDaGraphViewItem* box, int32_t x, int32_t y) {
            const FXColor c = dc.getPixel(box->getParent()->getX() + box->getX() + x, box->getParent()->getY() + box->getY() + y);
            const int r = c & 0xff, g = (c >> 8) & 0xff, b = (c >> 16) & 0xff;
            return r > 150 && g < 110 && b < 110;
        };
        EXPECT_TRUE(red(marked_box, 2 + 6, 2 + 6)) << "the mark";
        EXPECT_FALSE(red(plain_box, 2 + 6, 2 + 6));
        EXPECT_TRUE(red(plain_box, plain_box->getWidth() / 2, plain_box->getHeight() - 4)) << "the selection bar";
        EXPECT_FALSE(red(marked_box, marked_box->getWidth() / 2, marked_box->getHeight() - 4));
    }

    cross->destroy();
    EXPECT_EQ(Base::sharedImageUsers(), 1u);
    EXPECT_NE(Base::sharedImage(Base::IMAGE_BOX), nullptr);
    delete shell;
    EXPECT_EQ(Base::sharedImageUsers(), 0u);
    EXPECT_EQ(Base::sharedImage(Base::IMAGE_BOX), nullptr);
}

}  // namespace wipe_queue_test
