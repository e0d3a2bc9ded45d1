// The properties dialog's rows over a disk object of the test: the
// interface rows by kind, the rows a disk without them leaves out, and the
// caption's width.
#include "diskeditor/properties_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "diskaccess/front.h"
#include "editor_disk.h"
#include "runtime/message_catalogue.h"
#include "toolkit/app.h"
#include "toolkit/font.h"

namespace properties_dialog_test {

using editortest::EditorDisk;

std::string prop_utf8(const FXWString& text) {
    std::string out;
    return icu::UnicodeString(text.getBuffer(), text.length()).toUTF8String(out);
}

std::string prop_message(int number) {
    std::string out;
    return icu::UnicodeString(Processor::message_text(number)).toUTF8String(out);
}

class Properties : public EditorDisk {
protected:
    void TearDown() override {
        app.reset();
        EditorDisk::TearDown();
    }
    // "name=value" for each row.
    std::vector<std::string> rows() {
        da_command(DA_DISK_NUMBER, 1);
        disk_prop_dlg dialog(app->getRootWindow(), da_get_value(DA_DISK));
        std::vector<std::string> out;
        for (const auto& [name, value] : dialog.rows())
            out.push_back(prop_utf8(name) + "=" + prop_utf8(value));
        return out;
    }
    std::unique_ptr<FXApp> app = std::make_unique<FXApp>();
};

TEST_F(Properties, InterfaceRowsFollowTheKind) {
    open(64);
    disk->location.host = 2;
    disk->location.bus = 0;
    disk->location.target = 1;
    const std::string path_row = prop_message(1363) + "=" + path;
    const std::string iface = prop_message(1352) + "=";
    struct KindCase {
        std::uint32_t kind;
        std::vector<std::string> tail;  // the rows after the capacity
    };
    const KindCase cases[] = {
        {0, {}},
        {2, {iface + prop_message(1344), prop_message(1347) + "=2", prop_message(1346) + "=" + prop_message(1356),
             prop_message(1353) + "=" + prop_message(1361)}},
        {3, {iface + prop_message(1343), prop_message(1347) + "=2", prop_message(1346) + "=" + prop_message(1356),
             prop_message(1353) + "=" + prop_message(1361)}},
        {7, {iface + prop_message(1365), prop_message(1342) + "=2", prop_message(1345) + "=0",
             prop_message(1349) + "=1"}},
        {9, {iface, prop_message(1342) + "=2", prop_message(1345) + "=0", prop_message(1349) + "=1"}},
    };
    for (const KindCase& c : cases) {
        disk->location.kind = c.kind;
        const std::vector<std::string> shown = rows();
        // The path, no model row, then the geometry and the capacity.
        ASSERT_GE(shown.size(), 5u) << c.kind;
        EXPECT_EQ(shown[0], path_row) << c.kind;
        EXPECT_EQ(shown[1].rfind(prop_message(1360) + "=", 0), 0u) << shown[1];
        EXPECT_EQ(shown[4], prop_message(1364) + "=32 KB") << c.kind;
        const std::vector<std::string> tail(shown.begin() + 5, shown.end());
        EXPECT_EQ(tail, c.tail) << c.kind;
    }
    // The second and third numbers as their other texts.
    disk->location.kind = 3;
    disk->location.bus = 1;
    disk->location.target = 0;
    const std::vector<std::string> shown = rows();
    ASSERT_EQ(shown.size(), 9u);
    EXPECT_EQ(shown[7], prop_message(1346) + "=" + prop_message(1359));
    EXPECT_EQ(shown[8], prop_message(1353) + "=" + prop_message(1354));
}

TEST_F(Properties, TheCaptionWidensANarrowDialog) {
    open(8);
    // The caption is measured with the application's normal font, once.
    auto font = std::make_unique<FXFont>(app.get(), FXWString(u"helvetica"), 11);
    font->create();
    app->setNormalFont(font.get());
    disk_prop_dlg dialog(app->getRootWindow(), da_get_value(DA_DISK));
    dialog.resize(10, 100);
    dialog.layout();
    ASSERT_GT(disk_prop_dlg::captionWidth(), 10);
    EXPECT_EQ(dialog.getWidth(), disk_prop_dlg::captionWidth());
    // Wider already: left as it is.
    dialog.resize(disk_prop_dlg::captionWidth() + 50, 100);
    dialog.layout();
    EXPECT_EQ(dialog.getWidth(), disk_prop_dlg::captionWidth() + 50);
}

}  // namespace properties_dialog_test
