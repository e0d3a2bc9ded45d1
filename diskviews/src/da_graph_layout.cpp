/*
 * Computes the sizes and texts of the disk graph without drawing anything: box widths along a
 * line, the length of the used bar, label lines and tooltips. The disk boxes of all lines share
 * one width, kept in a process-wide maximum that their layout raises and a reset clears; that
 * width then goes into the sharing out of the rest of the line.
 */
#include "diskviews/da_graph_layout.h"

#include <algorithm>

#include "diskviews/da_browser_item.h"
#include "runtime/message_catalogue.h"

namespace {

// Process-wide, GUI thread only.
int32_t graph_disk_box_width = 0;

}  // namespace

namespace disktools {

// A negative diskBoxWidth means no disk box. Each box gets the minimum plus its share of the spare
// pixels: a line of 400 with a disk box of 100 and weights 1 and 3 has 300 - 72 + 24 = 252 spare,
// so the widths are 24 + 63 = 87 and 213.
std::vector<int32_t> GraphLineWidths(int32_t lineWidth, int32_t diskBoxWidth, const std::vector<int64_t>& weights) {
    std::vector<int32_t> widths;
    if (weights.empty()) return widths;
    const bool disk = diskBoxWidth >= 0;
    int64_t x = disk ? diskBoxWidth : 0;
    const int64_t left = lineWidth - x;
    const int64_t elements = static_cast<int64_t>(weights.size()) + (disk ? 1 : 0);
    // Never below 0: a line narrower than its default width gives every box
    // its 24 pixels and nothing more (a wrapped spare would be huge).
    const int64_t spare = std::max<int64_t>(0, left - kGraphMinBoxWidth * elements + kGraphMinBoxWidth);
    int64_t sum = 0;
    for (int64_t weight : weights) sum += std::max<int64_t>(0, weight);
    const double scale = sum > 0 ? static_cast<double>(spare) / static_cast<double>(sum) : 0.0;
    for (size_t i = 0; i < weights.size(); ++i) {
        int64_t width;
        if (i + 1 == weights.size()) {
            // The last box takes what remains, so fractions cut off before it leave no gap at the
            // line's end.
            width = lineWidth - x;
        } else {
            const double share = static_cast<double>(std::max<int64_t>(0, weights[i])) * scale;
            width = static_cast<int64_t>(share + kGraphMinBoxWidth);
        }
        width = std::clamp<int64_t>(width, 0, INT16_MAX);
        widths.push_back(static_cast<int32_t>(width));
        x += width;
    }
    return widths;
}

// Only grows until the reset, so a narrower disk does not shrink the others.
int32_t GraphDiskBoxWidth(int32_t ownWidth) {
    graph_disk_box_width = std::max(graph_disk_box_width, ownWidth);
    return graph_disk_box_width;
}

void GraphResetDiskBoxWidth() { graph_disk_box_width = 0; }

// The bar has 3 pixels free on either side: a box of 70 with 256 of 1024 sectors free gives 64 /
// 1024 * 768 = 48.
int32_t GraphUsedBarWidth(int32_t boxWidth, uint64_t count, uint64_t freeSectors) {
    const int32_t inner = boxWidth - 6;
    if (count == 0 || freeSectors >= count || inner <= 0) return 0;
    const long double used = static_cast<long double>(count - freeSectors);
    const long double width = static_cast<long double>(inner) / static_cast<long double>(count) * used;
    return std::clamp<int32_t>(static_cast<int32_t>(width), 0, inner);
}

// Label "Data" with letter D gives "Data (D:)", an empty label gives "D:", and letter 0 leaves the
// label alone.
FXWString GraphLabelLine(const FXWString& label, char16_t letter) {
    FXWString text = label;
    if (letter == 0) return text;
    if (text.isEmpty()) return text.append(letter).append(u':');
    return text.append(u" (").append(letter).append(u":)");
}

FXWString GraphHolderTip(const FXQDaBrowserItem* item) {
    FXWString tip;
    const auto* holder = dynamic_cast<const FXQDaHolder*>(item);
    if (!holder) return tip;
    if (holder->getKind() >= FXQDaBrowserItem::KIND_PRIMARY)
        tip = GraphLabelLine(holder->volumeLabel(), holder->letter());
    if (!tip.isEmpty()) tip.append(u'\n');
    FXWString text;
    if (holder->getText(0, text)) tip.append(text).append(u' ');
    if (holder->getText(8, text)) tip.append(text);
    return tip;
}

FXWString GraphDiskTip(const FXQDaBrowserItem* item) {
    FXWString tip, text;
    if (!item) return tip;
    if (item->getText(2, text)) tip = FXWString(Processor::format_message_text(361, text));
    if (item->getText(1, text)) tip.append(u'\n').append(Processor::message_text(337)).append(u' ').append(text);
    if (item->getText(4, text) && !text.isEmpty()) tip.append(u'\n').append(text);
    return tip;
}

}  // namespace disktools
