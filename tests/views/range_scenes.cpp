/*
 * Builds two gallery scenes as child windows of the given shell and answers for each a callable
 * that prints the state of its widgets. A builder sets limits and values, stacks the widgets
 * downwards by a fixed step, and gives the callable a copy of the pointers. The callable reads the
 * widgets when it is called, so it reports what events have changed since the build, and it must
 * run while they still exist.
 */
#include "range_scenes.h"

#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/composite.h"
#include "views/follow_box.h"
#include "views/sizer.h"

namespace rangescenes {
namespace {

constexpr int32_t kRangeWidth = 300;
constexpr int32_t kBoxStep = 50;
constexpr int32_t kSizerStep = 40;

std::string range_text(const FXWString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

ModelLines BuildFollowBoxScene(FXComposite* shell, int32_t x, int32_t y) {
    auto* empty = new FXQFollowBox(shell, nullptr, 0, FOLLOWBOX_LEFT_GRIP);
    // The least span is set to 0 before the end, so that begin and end can both stand at 10000.
    empty->setSpanLimits(0, 20000);
    empty->setEnd(10000);
    auto* at_zero = new FXQFollowBox(shell, nullptr, 0, FOLLOWBOX_RIGHT_GRIP);
    at_zero->setBegin(0);
    at_zero->setEnd(5000);
    auto* at_total = new FXQFollowBox(shell, nullptr, 0, FOLLOWBOX_MOVABLE);
    at_total->setEnd(20000);
    at_total->setBegin(15000);
    const std::vector<FXQFollowBox*> boxes = {empty, at_zero, at_total};
    for (size_t n = 0; n < boxes.size(); ++n)
        boxes[n]->position(x, y + static_cast<int32_t>(n) * kBoxStep, kRangeWidth, boxes[n]->getDefaultHeight());
    return [boxes] {
        for (const FXQFollowBox* box : boxes) std::printf("span %u %u\n", box->getBegin(), box->getEnd());
    };
}

ModelLines BuildSizerScene(FXComposite* shell, int32_t x, int32_t y) {
    auto* third = new FXQSizer(shell);
    third->setRange(0, 100);
    third->setValue(30);
    auto* long_label = new FXQSizer(shell);
    long_label->setRange(0, 100);
    // The value takes the place of {0}: 10 gives "10% of the disk stays with the first partition".
    long_label->setLeftPattern(FXWString(u"{0}% of the disk stays with the first partition"));
    long_label->setValue(10);
    const std::vector<FXQSizer*> sizers = {third, long_label};
    for (size_t n = 0; n < sizers.size(); ++n)
        sizers[n]->position(x, y + static_cast<int32_t>(n) * kSizerStep, kRangeWidth, sizers[n]->getDefaultHeight());
    return [sizers] {
        for (const FXQSizer* sizer : sizers)
            std::printf("labels %s|%s\n", range_text(sizer->getLeftText()).c_str(),
                        range_text(sizer->getRightText()).c_str());
    };
}

}  // namespace rangescenes
