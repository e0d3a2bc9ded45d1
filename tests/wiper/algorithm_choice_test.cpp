// The algorithm choice of the wizard: the box's entries from an algorithm
// file of several code pages, the fixed custom and file entries, the
// description that follows the choice; and the step list of an algorithm.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "algorithm_list.h"
#include "appframe/text_view.h"
#include "diskaccess/wipe_algorithm.h"
#include "diskaccess/wipe_random.h"
#include "quorvel_fixture.h"
#include "runtime/message_catalogue.h"
#include "toolkit/shell.h"
#include "widgets/window_dump.h"
#include "widgets/combo_box.h"
#include "widgets/vertical_frame.h"
#include "wiper_algorithm_box.h"

namespace algorithm_choice_test {

std::string Utf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string Message(int number) { return Utf8(FXWString(Processor::message_text(number))); }

// Three code pages in one file: a UTF-8 name, a Cyrillic name and
// description in windows-1251, and the file ends in ISO-8859-1, the
// container's code page afterwards. Algorithms 3 to 300 follow.
std::string ManyCodePagesFile() {
    std::string text = "[COMMON]\r\nCP = UTF-8\r\n\r\n[Z\xc3\xa9ros]\r\n;Writes z\xc3\xa9ros.\r\nwrite = 0x00\r\n";
    text += "[COMMON]\r\nCP = windows-1251\r\n\r\n[\xcf\xf0\xee\xf5\xee\xe4]\r\n;\xce\xe4\xe8\xed\r\nwrite = 0x00\r\n";
    text += "[COMMON]\r\nCP = ISO-8859-1\r\n";
    for (int i = 3; i <= 300; ++i) text += "[Algorithm " + std::to_string(i) + "]\r\nwrite = random, 16\r\n";
    return text;
}

class AlgorithmChoiceTest : public appframetest::QuorvelFixture {
protected:
    void SetUp() override {
        OpenScreen(800, 600, 32);
        app->create();
        shell_ = new FXShell(app.get(), 0, 0, 0, 600, 400);
        frame_ = new FXVerticalFrame(shell_, 0, 0, 0, 600, 400);
    }
    void TearDown() override {
        shell_->destroy();
        delete shell_;
        app->destroy();
    }
    // The box and its description on the page, filled as a page load does.
    void Show(WiperAlgorithmBox& box, WiperAlgorithmDesc& desc) {
        box.createWidget(frame_, nullptr, 0);
        desc.createWidget(frame_, nullptr, 0);
        shell_->create();
        box.reset();
        desc.writeValue();
    }
    std::string Shown(WiperAlgorithmDesc& desc) { return Utf8(desc.getView()->getText()); }

    WProgramRandom random_;
    FXShell* shell_ = nullptr;
    FXVerticalFrame* frame_ = nullptr;
};

TEST_F(AlgorithmChoiceTest, FileAlgorithmsByNameInTheirCodePageThenCustomAndFile) {
    WContainer algorithms;
    ASSERT_TRUE(algorithms.Parse(ManyCodePagesFile(), &random_));
    ASSERT_EQ(algorithms.Algorithms().size(), 300u);
    int32_t index = 0;
    WiperAlgorithmBox box(&algorithms, &index);
    WiperAlgorithmDesc desc(&box, &index);
    Show(box, desc);
    FXComboBox* combo = box.getComboBox();
    ASSERT_EQ(combo->getNumItems(), 302);
    EXPECT_EQ(Utf8(combo->getItemText(0)), "Zéros");
    EXPECT_EQ(Utf8(combo->getItemText(1)), "Проход");
    EXPECT_EQ(Utf8(combo->getItemText(299)), "Algorithm 300");
    EXPECT_EQ(Utf8(combo->getItemText(300)), Message(270));
    EXPECT_EQ(Utf8(combo->getItemText(301)), Message(897));
    // A long file scrolls in a list that fits the screen.
    EXPECT_EQ(combo->getNumVisible(), WiperAlgorithmBox::kMostVisibleRows);
    EXPECT_EQ(Shown(desc), "Writes zéros. ");

    // Each description in its algorithm's own code page, not the one the
    // file ended in.
    combo->setCurrentItem(1);
    EXPECT_TRUE(box.readValue(nullptr));
    EXPECT_EQ(index, 1);
    box.writeValue();
    desc.writeValue();
    EXPECT_EQ(Shown(desc), "Один ");

    // The 300th: its index byte wrapped, the entry still names it.
    combo->setCurrentItem(299);
    EXPECT_TRUE(box.readValue(nullptr));
    EXPECT_EQ(index, 299);
    WAlgorithm* chosen = wiper_chosen_algorithm(algorithms, index);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->Name(), "Algorithm 300");
    EXPECT_EQ(box.algorithmAt(index), chosen);
    EXPECT_NE(algorithms.FindAlgorithm(chosen->Index()), chosen);
    EXPECT_EQ(wiper_chosen_algorithm(algorithms, 300), nullptr);
    EXPECT_EQ(wiper_chosen_algorithm(algorithms, -1), nullptr);

    // A page shown again lists every entry once.
    box.reset();
    EXPECT_EQ(combo->getNumItems(), 302);
    EXPECT_EQ(combo->getCurrentItem(), 299);
}

// Without an algorithm file: the custom and the file entries only, each
// with its own description; an index past the entries changes nothing.
TEST_F(AlgorithmChoiceTest, WithoutAFileOnlyCustomAndFileEntries) {
    WContainer algorithms;
    int32_t index = 0;
    WiperAlgorithmBox box(&algorithms, &index);
    WiperAlgorithmDesc desc(&box, &index);
    Show(box, desc);
    FXComboBox* combo = box.getComboBox();
    ASSERT_EQ(combo->getNumItems(), 2);
    EXPECT_EQ(combo->getNumVisible(), 2);
    EXPECT_EQ(Utf8(combo->getItemText(0)), Message(270));
    EXPECT_EQ(Utf8(combo->getItemText(1)), Message(897));
    EXPECT_EQ(box.algorithmAt(0), nullptr);

    struct Case {
        int32_t index;
        int32_t current;
        int described;
    };
    for (const Case& c : {Case{0, 0, 271}, Case{1, 1, 898}, Case{5, 1, 898}, Case{-1, 1, 898}}) {
        SCOPED_TRACE(c.index);
        index = c.index;
        box.writeValue();
        desc.writeValue();
        EXPECT_EQ(combo->getCurrentItem(), c.current);
        EXPECT_EQ(Shown(desc), Utf8(windowdump::StripMarkup(FXWString(Processor::message_text(c.described)))));
    }
}

// A description is the file's text: a "<" that opens no tag of its own
// still shows, with the rest of the description.
TEST_F(AlgorithmChoiceTest, ADescriptionWithAnOpenAngleStillShows) {
    WContainer algorithms;
    ASSERT_TRUE(algorithms.Parse("[COMMON]\r\nCP = UTF-8\r\n\r\n[Quick]\r\n;Takes <b>under</b> a minute per <gigabyte\r\n"
                                 "write = 0x00\r\n",
                                 &random_));
    int32_t index = 0;
    WiperAlgorithmBox box(&algorithms, &index);
    WiperAlgorithmDesc desc(&box, &index);
    Show(box, desc);
    EXPECT_EQ(Shown(desc), "Takes under a minute per < gigabyte ");
}

class AlgorithmListTest : public AlgorithmChoiceTest {};

// One row per step: its number, its action and its pattern with the
// repeat count; a verify step has no pattern.
TEST_F(AlgorithmListTest, RowsShowTheSteps) {
    WContainer algorithms;
    ASSERT_TRUE(algorithms.Parse("[COMMON]\r\nCP = UTF-8\r\n\r\n[Steps]\r\nwrite = random, 512\r\n"
                                 "write = 0x55:0xAA, 3\r\nwrite = !previous\r\nverify = previous\r\n",
                                 &random_));
    WAlgorithm* algorithm = algorithms.Algorithms().front().get();
    WizardAlgorithmList item(&algorithm, 0);
    item.createWidget(frame_, nullptr, 0);
    shell_->create();
    item.reset();
    AlgorithmList* list = item.getList();
    ASSERT_EQ(item.getWidget(), list);
    for (int32_t id : {0, 1, 2}) ASSERT_NE(list->findColumn(id), nullptr) << id;
    EXPECT_EQ(Utf8(list->findColumn(0)->caption), Message(18));
    EXPECT_EQ(Utf8(list->findColumn(1)->caption), Message(19));
    EXPECT_EQ(Utf8(list->findColumn(2)->caption), Message(25));

    const std::string write = Message(24);
    const std::string verify = Message(23);
    const std::string random = Utf8(FXWString(Processor::format_message_text(22, 512)));
    const std::string thrice = Utf8(FXWString(Processor::format_message_text(21, 3)));
    struct Row {
        const char* number;
        std::string action;
        std::string pattern;  // "-": no text
    };
    const Row rows[] = {
        {"1", write, random},
        {"2", write, "55AA" + thrice},
        {"3", write, Message(20)},
        {"4", verify, "-"},
    };
    ASSERT_EQ(list->getList()->getNumItems(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const FXQListViewItem* row = list->getList()->row(i);
        EXPECT_EQ(list->stepAt(i), algorithm->Passes()[static_cast<size_t>(i)].get());
        FXWString text;
        ASSERT_TRUE(row->getCellText(0, text, 0));
        EXPECT_EQ(Utf8(text), rows[i].number);
        ASSERT_TRUE(row->getCellText(1, text, 0));
        EXPECT_EQ(Utf8(text), rows[i].action);
        text.remove();
        const bool has_pattern = row->getCellText(2, text, 0);
        EXPECT_EQ(has_pattern ? Utf8(text) : "-", rows[i].pattern);
        EXPECT_FALSE(row->getCellText(3, text, 0));
    }

    // Refilled, never appended to; no algorithm, no rows.
    item.reset();
    EXPECT_EQ(list->getList()->getNumItems(), 4);
    algorithm = nullptr;
    item.reset();
    EXPECT_EQ(list->getList()->getNumItems(), 0);
    EXPECT_EQ(list->stepAt(0), nullptr);
    AlgorithmListItem empty;
    FXWString text;
    EXPECT_FALSE(empty.getCellText(0, text, 0));
}

}  // namespace algorithm_choice_test
