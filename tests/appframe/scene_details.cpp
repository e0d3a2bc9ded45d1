// The details scene of appgallery: a list with saved settings and its
// choose-details dialog.
#include "scene_details.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "appframe/quorvel_app.h"
#include "toolkit/app.h"
#include "toolkit/message_types.h"
#include "toolkit/layout_hints.h"
#include "views/choose_details_dialog.h"
#include "views/column_header.h"
#include "views/simple_list.h"
#include "widgets/top_window.h"

namespace detailsscene {
namespace {

// Builds a small list, opens its choose-details dialog and later prints each column's visibility.
// One table describes the columns; it fills the header and supplies the cell texts of the rows.
// The dialog runs inside the command sent during the build, so a watcher queued beforehand selects
// the dialog's row from within the modal loop. The state sits in one static struct, which the
// report reads after the build.
struct DetailsColumn {
    const char16_t* key;
    const char16_t* caption;
    int32_t id;
    uint32_t flags;
};

// The order here is the order in which the header receives the columns. Cell texts go by id
// instead: DETAILS is the third entry but its texts are stored under id 2.
const DetailsColumn kDetailsColumns[] = {
    {u"CHECK", u"", FXQColumn::kCheckColumn, FXQColumn::kNotOffered | FXQColumn::kCheckShown},
    {u"NAME", u"Name", 0, FXQColumn::kFixed},
    {u"DETAILS", u"Details", 2, 0},
    {u"FIXED", u"Fixed", 3, FXQColumn::kHidden | FXQColumn::kFixed},
    {u"TYPE", u"Type", 4, 0},
    {u"EXTRA", u"Extra", 5, FXQColumn::kHidden},
};

std::string details_utf8(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Selects the first row asked for once the dialog runs, and focuses its
// list.
class DialogWatcher : public FXObject {
public:
    // Finding no choose-details dialog, the chore queues itself again and so keeps looking until
    // the dialog runs or Build removes it.
    long onDefault(FXObject*, FXSelector, void*) override {
        auto* dialog = dynamic_cast<FXQChooseDetailsDialog*>(app->getModalWindow());
        if (!dialog) {
            app->addChoreLocked(this, 0, nullptr, 0, false);
            return 1;
        }
        std::vector<FXQIconItem*> rows = dialog->rows();
        // select=-1 or a number past the last row leaves the dialog's own selection and focus as
        // they are.
        if (select >= 0 && static_cast<size_t>(select) < rows.size()) {
            FXQSimpleList* list = dialog->getColumnList();
            list->setCurrentItem(rows[static_cast<size_t>(select)], true);
            list->setItemSelected(rows[static_cast<size_t>(select)], true, true);
            list->setFocus();
        }
        return 1;
    }
    FXQuorvelApp* app = nullptr;
    int select = 0;
};

struct Scene {
    FXTopWindow* shell = nullptr;
    FXQSimpleList* list = nullptr;
    DialogWatcher watcher;
};

Scene g_details;

}  // namespace

bool Build(FXApp& app, const gallerydriver::Options& options) {
    Scene& s = g_details;
    auto* quorvel = dynamic_cast<FXQuorvelApp*>(&app);
    // Leaving here keeps the shell and list null, which Report and TearDown both accept.
    if (!quorvel) return false;
    for (const auto& set : options.sets)
        if (set.first == "select") s.watcher.select = std::atoi(set.second.c_str());
    // A framed window of its own, as the dialog: the dialog's frame then
    // lies above it on the desktop.
    s.shell = new FXTopWindow(&app, FXWString(u"Files"), nullptr, nullptr, DECOR_TITLE | DECOR_BORDER, 0, 0,
                              options.width, options.height);
    s.list = new FXQSimpleList(s.shell, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    s.list->setSettingsName(FXWString(u"L"));
    for (const DetailsColumn& column : kDetailsColumns) {
        FXQColumn record;
        record.id = column.id;
        record.key = FXWString(column.key);
        record.caption = FXWString(column.caption);
        record.flags = column.flags;
        record.width = column.id == FXQColumn::kCheckColumn ? 20 : 80;
        s.list->getHeader()->appendColumn(record, false);
    }
    s.shell->create();
    s.shell->showPlaced(PLACEMENT_MAXIMIZED);
    const char16_t* names[] = {u"First", u"Second", u"Third"};
    for (const char16_t* name : names) {
        FXQIconItem* row = s.list->appendItem(FXWString(name));
        // The check column and id 0 get no text here. The row "First" gets "Details of First"
        // under id 2.
        for (const DetailsColumn& column : kDetailsColumns)
            if (column.id != FXQColumn::kCheckColumn && column.id != 0)
                row->setColumnText(column.id, FXWString(column.caption) + FXWString(u" of ") + FXWString(name));
    }
    s.shell->recalc();
    gallerydriver::settle(app);
    s.watcher.app = quorvel;
    // Has to be queued before the command, whose dispatch comes back only when the dialog has
    // closed.
    quorvel->addChoreLocked(&s.watcher, 0, nullptr, 0, false);
    s.list->dispatchMessage(nullptr, fxsel(SEL_COMMAND, FXQIconList::ID_CHOOSE_DETAILS), nullptr);
    // A watcher that never met its dialog is still requeueing itself; this ends that.
    quorvel->removeChores(&s.watcher, 0);
    return true;
}

void Report() {
    Scene& s = g_details;
    if (!s.list) return;
    FXQHeader* header = s.list->getHeader();
    std::string text;
    // Walks the header rather than the table, so the line shows the current order of the columns.
    // NAME shown before a hidden FIXED reads "NAME:shown,FIXED:hidden".
    for (int32_t index = 0; index < header->getNumItems(); ++index)
        text += (text.empty() ? "" : ",") + details_utf8(header->getColumn(index)->key) +
                (header->isColumnHidden(index) ? ":hidden" : ":shown");
    std::printf("columns %s\n", text.c_str());
}

void TearDown() {
    Scene& s = g_details;
    // The list keeps its settings as it goes.
    delete s.shell;
    s.shell = nullptr;
    // The list was a child of the shell and went with it, so this pointer would dangle.
    s.list = nullptr;
}

}  // namespace detailsscene
