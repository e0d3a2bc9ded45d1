// The rows a scripted run's dump writes for a list view: one line per row
// in sight with its place, its state and its cells.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "algorithm_list.h"
#include "diskaccess/wipe_algorithm.h"
#include "diskaccess/wipe_random.h"
#include "quorvel_fixture.h"
#include "runtime/message_catalogue.h"
#include "toolkit/shell.h"
#include "widgets/events_replay.h"
#include "widgets/vertical_frame.h"
#include "widgets/window_dump.h"
#include "wiper_script.h"

namespace row_dump_test {

std::string RowUtf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

class RowDumpTest : public appframetest::QuorvelFixture {
protected:
    void SetUp() override {
        OpenScreen(800, 600, 32);
        app->create();
        shell_ = new FXShell(app.get(), 0, 0, 0, 600, 120);
        frame_ = new FXVerticalFrame(shell_, 0, 0, 0, 600, 120);
        static bool added = false;
        if (!added) windowdump::AddLinesWriter(&WiperDumpRows);
        added = true;
    }
    void TearDown() override {
        shell_->destroy();
        delete shell_;
        app->destroy();
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        std::istringstream lines(windowdump::DumpWindows(*app));
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind("row ", 0) == 0) rows.push_back(line);
        return rows;
    }
    WProgramRandom random_;
    FXShell* shell_ = nullptr;
    FXVerticalFrame* frame_ = nullptr;
};

// Only the rows in sight, each with its cells joined; the current row marked.
TEST_F(RowDumpTest, RowsInSightWithTheirCells) {
    std::string file = "[COMMON]\r\nCP = UTF-8\r\n\r\n[Steps]\r\n";
    for (int i = 0; i < 20; ++i) file += i % 2 ? "verify = previous\r\n" : "write = 0x55\r\n";
    WContainer algorithms;
    ASSERT_TRUE(algorithms.Parse(file, &random_));
    WAlgorithm* algorithm = algorithms.Algorithms().front().get();
    WizardAlgorithmList item(&algorithm, 0);
    item.createWidget(frame_, nullptr, 0);
    shell_->create();
    shell_->show();
    item.reset();
    AlgorithmList* list = item.getList();
    list->getList()->setCurrentItem(1);
    app->refresh();
    eventsreplay::Settle(*app);
    const std::vector<std::string> rows = Rows();
    ASSERT_FALSE(rows.empty());
    // 20 rows do not fit in 120 pixels.
    EXPECT_LT(rows.size(), 20u) << rows.back();
    const std::string write = RowUtf8(FXWString(Processor::message_text(24)));
    const std::string verify = RowUtf8(FXWString(Processor::message_text(23)));
    EXPECT_NE(rows[0].find(" - \"1|" + write + "|55\""), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find(" c \"2|" + verify + "|\""), std::string::npos) << rows[1];
    EXPECT_EQ(rows[0].rfind("row 0 ", 0), 0u) << rows[0];
    // One row below the other, as high as the list's rows.
    std::istringstream first(rows[0]), second(rows[1]);
    std::string word;
    int32_t index = 0, x0 = 0, y0 = 0, w = 0, h = 0, x1 = 0, y1 = 0;
    first >> word >> index >> x0 >> y0 >> w >> h;
    second >> word >> index >> x1 >> y1;
    EXPECT_EQ(x1, x0);
    EXPECT_EQ(y1, y0 + h);
    EXPECT_GT(w, 0);
}

}  // namespace row_dump_test
