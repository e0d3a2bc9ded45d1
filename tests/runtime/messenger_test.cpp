/*
 * Checks message buttons, trace reports, operations and browser items through their visible
 * results. ScopedCatalogue replaces label texts where a test needs fixed wording, while other
 * tests take the catalogue's own texts. RecordingMessenger keeps what it is asked and returns a
 * preset answer, so a test can see whether a question reached it. The MessengerTrace tests share
 * one file-wide list of captured lines, which has to be cleared before each report. The Operation
 * tests follow a value from the operation through its controls to their listeners, using one log
 * to check the order and a counter to check deletion.
 */
#include "runtime/messenger.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/browser_item.h"
#include "runtime/message_catalogue.h"
#include "runtime/operation.h"
#include "runtime/trace.h"
#include "scoped_catalogue.h"

namespace messenger_test {

using namespace Processor;
namespace mf = Processor::message_flags;

namespace {

std::string utf8(const icu::UnicodeString& text)
{
    std::string out;
    return text.toUTF8String(out);
}

// Stands in for the GUI's messenger.
class RecordingMessenger : public Messenger {
public:
    std::uint32_t Ask(const MessageRecord& record) override
    {
        // Keeps the heading alone, which is enough to tell questions apart. The answer starts as
        // button_retry and not 0, because 0 is what an operation without an observer returns.
        asked.push_back(utf8(record.heading));
        return answer;
    }
    void CancelQuestion(std::int32_t key) override { cancelled.push_back(key); }
    // The -1 goes into the same list as the single keys, so a test sees both kinds of cancel in
    // their order.
    void CancelAllQuestions() override { cancelled.push_back(-1); }

    std::uint32_t answer = mf::button_retry;
    std::vector<std::string> asked;
    std::vector<std::int32_t> cancelled;
};

TEST(Messenger, ButtonListOfTheCatalogueLabels)
{
    // The letter after "&" comes out in upper case and the others in lower case: "&OK" gives "Ok"
    // and "&RETRY" gives "Retry". "Skip" has no mark and therefore becomes "skip".
    wipertest::ScopedCatalogue labels({{127, u"&OK"}, {94, u"&Cancel"}, {135, u"&RETRY"}, {133, u"Skip"}});
    EXPECT_EQ(utf8(button_list(mf::button_ok | mf::button_cancel)), "Ok/Cancel");
    // A mask carries no order of its own, so the sequence is decided by button_list: skip comes
    // before Retry although the mask names retry first.
    EXPECT_EQ(utf8(button_list(mf::button_retry | mf::button_skip)), "skip/Retry");
    // Bits without labels give nothing; a mask of only those gives "None".
    EXPECT_EQ(utf8(button_list(0x4000 | mf::button_cancel)), "Cancel");
    EXPECT_EQ(utf8(button_list(0x4000 | 0x20000)), "None");
    EXPECT_EQ(utf8(button_list(0)), "None");
}

// Runs on the catalogue's own labels, so a changed text that drops or repeats an accelerator fails
// here.
TEST(Messenger, EveryButtonOfTheCatalogueHasALabelAndItsOwnAccelerator)
{
    std::vector<char16_t> seen;
    // Shifting by one visits a single button per round. The loop needs a label for each bit from
    // button_ok to button_ignore_all; a gap in that range would stop the test at the first
    // assertion.
    for (std::uint32_t bit = mf::button_ok; bit <= mf::button_ignore_all; bit <<= 1) {
        String label = button_label(bit);
        ASSERT_FALSE(label.isEmpty()) << "button " << bit;
        char16_t accelerator = label_accelerator(label);
        ASSERT_NE(accelerator, no_accelerator) << utf8(label);
        ASSERT_NE(accelerator, dangling_accelerator) << utf8(label);
        // Keys are matched without regard to case, so "Y" and "y" would clash. Folding before the
        // comparison makes such a pair count as one accelerator.
        char16_t folded = static_cast<char16_t>(u_foldCase(accelerator, U_FOLD_CASE_DEFAULT));
        EXPECT_EQ(std::count(seen.begin(), seen.end(), folded), 0) << utf8(label) << " shares its accelerator";
        seen.push_back(folded);
    }
    EXPECT_TRUE(button_label(0x4000).isEmpty());
}

TEST(Messenger, Accelerators)
{
    EXPECT_EQ(label_accelerator(String(u"&Yes")), u'Y');
    EXPECT_EQ(label_accelerator(String(u"Ignore &all")), u'a');
    EXPECT_EQ(label_accelerator(String(u"Plain")), no_accelerator);
    // A mark with no letter behind it has its own result, distinct from a label with no mark at
    // all.
    EXPECT_EQ(label_accelerator(String(u"Last&")), dangling_accelerator);
    // With several marks the first one counts, so "a&b&c" yields b and not c.
    EXPECT_EQ(label_accelerator(String(u"a&b&c")), u'b');
}

TEST(Messenger, KeyToButtonMatchesAcceleratorsIgnoringCase)
{
    // Texts 149 and 124 both carry the accelerator y, which sets up the conflict between
    // button_yes and button_no tested below.
    wipertest::ScopedCatalogue labels(
        {{127, u"&Go"}, {94, u"&Cancel"}, {149, u"&Yes"}, {124, u"&yonder"}, {132, u"None"}, {133, u"End&"}});
    RecordingMessenger messenger;
    MessageRecord record;
    record.flags = mf::question | mf::button_ok | mf::button_cancel | mf::button_yes | mf::button_no |
                   mf::button_yes_to_all | mf::button_skip | 0x4000;
    EXPECT_EQ(messenger.KeyToButton(record, U'g'), mf::button_ok);
    EXPECT_EQ(messenger.KeyToButton(record, U'G'), mf::button_ok);
    EXPECT_EQ(messenger.KeyToButton(record, U'c'), mf::button_cancel);
    // Two buttons share Y: the lower bit wins.
    EXPECT_EQ(messenger.KeyToButton(record, U'y'), mf::button_yes);
    EXPECT_EQ(messenger.KeyToButton(record, U'Y'), mf::button_yes);
    EXPECT_EQ(messenger.KeyToButton(record, U'q'), 0u);
    // Labels without an accelerator, or with a dangling "&", match no key.
    EXPECT_EQ(messenger.KeyToButton(record, 0), 0u);
    EXPECT_EQ(messenger.KeyToButton(record, 0xFFFF), 0u);
    // Only offered buttons count.
    record.flags = mf::button_cancel | mf::button_no;
    // With button_yes no longer offered, the same key falls through to button_no, whose label
    // "&yonder" also answers to y.
    EXPECT_EQ(messenger.KeyToButton(record, U'y'), mf::button_no);
    EXPECT_EQ(messenger.KeyToButton(record, U'g'), 0u);
}

struct TraceLine {
    std::int32_t level;
    std::uint32_t facility;
    std::uint32_t number;
    std::string text;
};

// Held while a line is appended, so handler calls from different threads cannot change the vector
// at the same time.
std::mutex traced_lock;
std::vector<TraceLine> traced;

// The handler is passed as a plain function and has no object to write to, hence the file-wide
// list. The text is copied into a string of its own, so the captured line does not depend on the
// caller's buffer after the return.
void capture(std::int32_t level, std::uint32_t facility, std::uint32_t number, const char16_t* text, std::uint32_t,
             std::uint32_t)
{
    std::lock_guard<std::mutex> hold(traced_lock);
    traced.push_back({level, facility, number, utf8(icu::UnicodeString(text))});
}

// Connects the capture handler for the length of one test. TearDown must undo both the handler and
// the level, because they are global and would otherwise affect tests that run later in the same
// process.
class MessengerTrace : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list outlives a single test, so lines left by an earlier one have to go before the
        // handler is connected.
        traced.clear();
        add_trace_handler_w(capture);
        saved_level_ = get_trace_level();
        // The captured lines have levels 1 to 4 and still reach the handler at this setting.
        set_trace_level(100);  // keep the default writer quiet
    }
    void TearDown() override
    {
        set_trace_level(saved_level_);
        remove_trace_handler_w(capture);
    }

    std::int32_t saved_level_ = 2;
};

TEST_F(MessengerTrace, ReportLevelFollowsTheType)
{
    // Text 1036 is the pattern of the logged line: {0} receives heading and text, {1} the button
    // list. With this record it becomes "Disk 1 can't be read\nSector 63 [Ok/Cancel]".
    wipertest::ScopedCatalogue labels({{127, u"&OK"}, {94, u"&Cancel"}, {1036, u"{0} [{1}]"}});
    RecordingMessenger messenger;
    MessageRecord record;
    // The upper 16 bits are traced as the facility and the lower 16 as the number, so 0x00030102
    // splits into 3 and 0x102.
    record.code = 0x00030102;
    record.heading = u"Disk 1 can't be read";
    record.text = u"Sector 63";
    // Pairs a message type with the trace level expected for it. Type 1 goes to level 4, type 2 to
    // level 2, types 3 and 4 to level 3, and the remaining types listed here to level 1.
    struct Case {
        std::uint32_t type;
        std::int32_t level;
    } cases[] = {{0, 1}, {1, 4}, {2, 2}, {3, 3}, {4, 3}, {5, 1}, {7, 1},
                 // The offer bit is not part of the type.
                 {1 | mf::offer_dont_show, 4}};
    for (const Case& c : cases) {
        // Cleared in each round so that exactly one line per report can be required.
        traced.clear();
        record.flags = c.type | mf::button_ok | mf::button_cancel;
        messenger.Report(record);
        ASSERT_EQ(traced.size(), 1u);
        EXPECT_EQ(traced[0].level, c.level) << "type " << c.type;
        EXPECT_EQ(traced[0].facility, 3u);
        EXPECT_EQ(traced[0].number, 0x102u);
        EXPECT_EQ(traced[0].text, "Disk 1 can't be read\nSector 63 [Ok/Cancel]");
    }
    traced.clear();
    record.flags = mf::error;
    // LogQuestion writes the same kind of line as Report. The key 12345 does not show up in the
    // text, and a record without buttons ends in "[None]".
    messenger.LogQuestion(record, 12345);
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0].level, 2);
    EXPECT_EQ(traced[0].text, "Disk 1 can't be read\nSector 63 [None]");
}

TEST(Messenger, QuestionTextOfTheCatalogueNamesHeadingTextAndButtons)
{
    // The pattern comes from the real catalogue, whose wording may vary. The test therefore looks
    // for the parts inside the text and does not compare the whole.
    MessageRecord record;
    record.heading = u"Heading";
    record.text = u"More";
    record.flags = mf::button_ok;
    std::string text = utf8(question_text(record));
    EXPECT_NE(text.find("Heading\nMore"), std::string::npos) << text;
    EXPECT_NE(text.find(utf8(button_list(mf::button_ok))), std::string::npos) << text;
}

// ---- operations and controls

class CountedControl : public Control {
public:
    CountedControl(std::int32_t id, int* deleted, std::vector<std::string>* log = nullptr)
        : Control(id), deleted_(deleted), log_(log)
    {
    }
    ~CountedControl() override { ++*deleted_; }
    ControlValue Value() const override { return value_; }
    String Label() const override { return String(); }
    bool Assign(ControlValue value) override
    {
        // Logged before the comparison, so an assignment of the value already held still leaves an
        // entry such as "2=5", though no listener entry follows.
        if (log_)
            log_->push_back(std::to_string(Id()) + "=" + std::to_string(value));
        if (value == value_)
            return false;
        value_ = value;
        return true;
    }

private:
    int* deleted_;
    std::vector<std::string>* log_;
    ControlValue value_ = 0;
};

class Listener : public ControlListener {
public:
    explicit Listener(std::vector<std::string>* log, const char* name) : log_(log), name_(name) {}
    // The name in front tells listeners apart in a shared log: "a" with 5 gives "a5", "b" with -1
    // gives "b-1".
    void OnControlValue(ControlValue value) override { log_->push_back(name_ + std::to_string(value)); }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

TEST(Operation, WithoutObserverAsksNothing)
{
    Operation operation;
    MessageRecord record;
    record.flags = mf::question | mf::button_yes | mf::button_no;
    // An answer of 0 means that nobody was asked. The two cancel calls below must simply return
    // when there is no observer.
    EXPECT_EQ(operation.Ask(record), 0u);
    operation.CancelQuestion(4);
    operation.CancelAllQuestions();
}

TEST(Operation, ForwardsToItsObserver)
{
    RecordingMessenger observer;
    Operation operation;
    operation.SetObserver(&observer);
    MessageRecord record;
    record.heading = u"Retry?";
    EXPECT_EQ(operation.Ask(record), mf::button_retry);
    operation.CancelQuestion(7);
    operation.CancelAllQuestions();
    EXPECT_EQ(observer.asked, std::vector<std::string>{"Retry?"});
    EXPECT_EQ(observer.cancelled, (std::vector<std::int32_t>{7, -1}));
    // The observer lives on the test's stack and is not owned by the operation. Setting null
    // disconnects it, and questions are answered with 0 again.
    operation.SetObserver(nullptr);
    EXPECT_EQ(operation.Ask(record), 0u);
}

TEST(Operation, ControlsAreDeletedOnce)
{
    // Declared outside the inner block because the operation's destructor deletes controls that
    // still count into it.
    int deleted = 0;
    {
        Operation operation;
        auto* shared = new CountedControl(1, &deleted);
        operation.AddControl(1, shared);
        operation.AddControl(2, shared);  // the same control under a second id
        operation.AddControl(3, std::make_unique<CountedControl>(3, &deleted));
        // Replacing: the earlier control goes at once, unless still held.
        operation.AddControl(3, new CountedControl(33, &deleted));
        EXPECT_EQ(deleted, 1);
        operation.AddControl(1, new CountedControl(11, &deleted));
        EXPECT_EQ(deleted, 1) << "the control is still held under id 2";
        // Storing the pointer that is already there must not delete it as the replaced one, or the
        // entry would be left dangling.
        operation.AddControl(1, operation.FindControl(1));  // the same again: kept
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(operation.FindControl(2), shared);
        EXPECT_EQ(operation.FindControl(3)->Id(), 33);
        EXPECT_EQ(operation.FindControl(4), nullptr);
    }
    // Four controls were made: 1, 3, 33 and 11. Number 3 went when it was replaced; the other
    // three go with the operation.
    EXPECT_EQ(deleted, 4);
}

TEST(Operation, SetAllControlsInIdOrderAndNotifiesChanges)
{
    int deleted = 0;
    std::vector<std::string> log;
    // Log, counter and listeners are declared before the operation and so are destroyed after it,
    // which keeps the controls' pointers valid to the end.
    Listener first(&log, "a"), second(&log, "b");
    Operation operation;
    auto* high = new CountedControl(9, &deleted, &log);
    auto* low = new CountedControl(2, &deleted, &log);
    // Added as 9, then 2, so the expected sequence 2, 9 can come only from the ids and not from
    // the order of adding.
    operation.AddControl(9, high);
    operation.AddControl(2, low);
    low->AddListener(&first);
    low->AddListener(&second);
    // A listener may be registered twice and is then told twice, at both places in the order of
    // adding: a, b, a.
    low->AddListener(&first);

    operation.SetAllControls(5);
    EXPECT_EQ(log, (std::vector<std::string>{"2=5", "a5", "b5", "a5", "9=5"}));
    log.clear();
    operation.SetAllControls(5);  // no change: no notice
    EXPECT_EQ(log, (std::vector<std::string>{"2=5", "9=5"}));
    log.clear();
    low->RemoveListener(&first);  // the first occurrence only
    low->RemoveListener(&first);
    low->RemoveListener(&first);  // absent: nothing
    // Resetting assigns -1 to the controls by the same route, with the same order and notices.
    // Listener b alone is left on the low control.
    operation.ResetControls();
    EXPECT_EQ(log, (std::vector<std::string>{"2=-1", "b-1", "9=-1"}));
}

TEST(Operation, ListenerMayLeaveWhileNotified)
{
    int deleted = 0;
    std::vector<std::string> log;
    CountedControl control(1, &deleted);
    // Removes itself from inside its own notice, so the control's list changes while it is being
    // walked. The listener behind it must still be told in that same round, which "x3" proves.
    struct Leaving : ControlListener {
        Control* control = nullptr;
        int calls = 0;
        void OnControlValue(ControlValue) override
        {
            ++calls;
            control->RemoveListener(this);
        }
    } leaving;
    leaving.control = &control;
    Listener after(&log, "x");
    control.AddListener(&leaving);
    control.AddListener(&after);
    control.Set(3);
    control.Set(4);
    EXPECT_EQ(leaving.calls, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"x3", "x4"}));
}

TEST(Operation, BaseControlAssignsNothing)
{
    // Leaves Assign as the base class has it, which reports no change. Set therefore tells nobody,
    // while Notify passes its value to the listeners directly.
    struct Plain : Control {
        using Control::Control;
        ControlValue Value() const override { return 0; }
        String Label() const override { return String(); }
    } plain(5);
    std::vector<std::string> log;
    Listener listener(&log, "p");
    plain.AddListener(&listener);
    plain.Set(1);
    EXPECT_TRUE(log.empty());
    plain.Notify(2);
    EXPECT_EQ(log, std::vector<std::string>{"p2"});
    EXPECT_EQ(plain.Maximum(), 2147483647);
    EXPECT_TRUE(plain.IsEnabled());
}

TEST(BrowserItem, EqualsMeansCompareAnswersOne)
{
    struct Named : BrowserItem {
        explicit Named(int n) : n(n) {}
        // The result is 1 for equal and 0 for different, unlike strcmp, where 0 means equal. An
        // item of another type makes the cast give null and so counts as different.
        int Compare(const BrowserItem& other) const override
        {
            auto* named = dynamic_cast<const Named*>(&other);
            return named && named->n == n ? 1 : 0;
        }
        std::unique_ptr<BrowserItem> Clone() const override { return std::make_unique<Named>(n); }
        int n;
    };
    Named a(1), b(2);
    auto copy = a.Clone();
    EXPECT_TRUE(a.Equals(*copy));
    EXPECT_FALSE(a.Equals(b));
    String path(u"kept");
    EXPECT_FALSE(a.GetPath(path));
}

}  // namespace

}  // namespace messenger_test
