// A tree list (FUZZ_STREAM_TREE) or a list loaded from a stream the way the
// toolkit's class factory loads one, then, when the load succeeded, every
// item walked, read and sorted, and the widget dropped either way. Nothing
// may stay behind: leaks are findings.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/stream.h"
#include "widgets/list.h"
#include "widgets/tree_list.h"

namespace {

#ifdef FUZZ_STREAM_TREE
using Widget = FXTreeList;

void use(FXTreeList& tree) {
    int32_t length = 0;
    for (FXTreeItem* item = tree.getFirstItem(); item; item = FXTreeList::getBelow(item)) {
        length += tree.getItemText(item).length();
        if (item->getFirst() && item->getFirst()->getParent() != item) __builtin_trap();
    }
    (void)length;
    (void)tree.getNumItems();
    tree.sortItems();
    tree.clearItems();
}
#else
using Widget = FXList;

void use(FXList& list) {
    int32_t length = 0;
    for (int32_t i = 0; i < list.getNumItems(); ++i) length += list.getItemText(i).length();
    (void)length;
    list.sortItems();
    list.clearItems();
}
#endif

}  // namespace

// A load that fails frees, as the stream closes, what it made; one that
// succeeds hands the caller what nobody claimed (a font, windows at the
// window's links), which goes once the widget is gone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FXMemoryStream stream;
    stream.open(STREAM_LOAD, const_cast<std::uint8_t*>(data), size);
    std::unique_ptr<Widget> widget(static_cast<Widget*>(Widget::metaClass.makeInstance()));
    widget->load(stream);
    std::vector<FXObject*> loose;
    if (stream.status() == STREAM_OK) loose = stream.takeUnclaimed();
    if (stream.close()) use(*widget);
    widget.reset();
    for (auto it = loose.rbegin(); it != loose.rend(); ++it) delete *it;
    return 0;
}
