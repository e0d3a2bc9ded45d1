// The step list of a wipe algorithm and its wizard leaf.
#include "algorithm_list.h"

#include "appframe/app_functions.h"
#include "diskaccess/wipe_algorithm.h"
#include "runtime/message_catalogue.h"
#include "toolkit/layout_hints.h"
#include "views/list_tooltip.h"
#include "widgets/packer.h"

#include <string>

namespace {

// Turns the steps of a wipe algorithm into rows of a three-column list. Each row holds only a
// pointer to its step, and the cell texts are worked out from that step when they are asked for.
// Rows are made in two places: the list fills itself from the algorithm it was given, and the
// wizard leaf fills its list from the variable it is bound to. Both go through createItem and then
// set the step. Since the steps stay with the algorithm, they must outlive the rows that show
// them.
constexpr uint32_t kStepListFrameOptions = 0x1c00;
constexpr uint32_t kNumberColumnFlags = FXQColumn::kCentreText;
constexpr uint32_t kActionColumnFlags = FXQColumn::kCentreText | FXQColumn::kStretch;
constexpr uint32_t kPatternColumnFlags = FXQColumn::kStretch | FXQColumn::kSortable;

// The pattern cell of a write step: the pattern, then how often it is written.
FXWString algorithm_pattern_text(const WPass& step) {
    FXWString text;
    WPattern* pattern = step.GetPattern();
    if (pattern) {
        switch (pattern->kind) {
            case WPattern::kind_random:
                text = FXWString(Processor::format_message_text(22, static_cast<int64_t>(pattern->size)));
                break;
            case WPattern::kind_complement:
                text = FXWString(Processor::message_text(20));
                break;
            default:
                // A pattern of size zero is not read at all and leaves the text empty.
                if (const uint8_t* bytes = pattern->size ? pattern->GetData() : nullptr)
                    bytesToHex(text, bytes, pattern->size);
                break;
        }
    }
    if (step.repeat_count > 1) text += FXWString(Processor::format_message_text(21, step.repeat_count));
    return text;
}

}  // namespace

FX_CLASS_RECORD(AlgorithmListItem, FXQListViewItem, nullptr, 0)

AlgorithmListItem::~AlgorithmListItem() = default;

// A false return leaves the caller's text as it was, so the caller must not count on it being
// cleared.
bool AlgorithmListItem::getCellText(int32_t column, FXWString& text, int32_t) const {
    if (!step_) return false;
    switch (column) {
        case AlgorithmList::COLUMN_NUMBER:
            text = FXWString(icu::UnicodeString::fromUTF8(std::to_string(step_->number)));
            return true;
        case AlgorithmList::COLUMN_ACTION:
            // Every kind other than write gets message 23; definition steps would too, but both
            // fill loops leave them out before a row is made.
            text = FXWString(Processor::message_text(step_->kind == WPass::write ? 24 : 23));
            return true;
        case AlgorithmList::COLUMN_PATTERN:
            if (step_->kind == WPass::verify) return false;
            text = algorithm_pattern_text(*step_);
            return true;
        default:
            return false;
    }
}

FX_CLASS_RECORD(AlgorithmList, FXQListView, nullptr, 0)

AlgorithmList::AlgorithmList(FXWindow* parent, FXObject* target, uint32_t selector, uint32_t options)
    : FXQListView(parent, target, selector, options) {}

AlgorithmList::~AlgorithmList() = default;

// The arguments are ignored, because the row draws its texts from the step. The caller must call
// setStep, or getCellText answers false for every column.
FXQListViewItem* AlgorithmList::createItem(const FXWString&, FXIcon*, uint32_t) {
    auto* item = new AlgorithmListItem();
    item->setHeader(header_);
    return item;
}

// The ids here must match those in addColumns and the cases of getCellText; an unknown id leaves
// the column as it came and still answers true.
bool AlgorithmList::describeColumn(FXQColumn& column) {
    switch (column.id) {
        case COLUMN_NUMBER:
            column.caption = FXWString(Processor::message_text(18));
            column.icon = nullptr;
            column.flags = kNumberColumnFlags;
            break;
        case COLUMN_ACTION:
            column.caption = FXWString(Processor::message_text(19));
            column.icon = nullptr;
            column.flags = kActionColumnFlags;
            break;
        case COLUMN_PATTERN:
            column.caption = FXWString(Processor::message_text(25));
            column.icon = nullptr;
            column.flags = kPatternColumnFlags;
            break;
        default:
            break;
    }
    return true;
}

void AlgorithmList::addColumns() {
    addColumn(COLUMN_NUMBER);
    addColumn(COLUMN_ACTION);
    addColumn(COLUMN_PATTERN);
}

// The index is a row position, not the step's own number: with definition steps left out, row 0
// can hold the step numbered 2. The bounds are checked before the row is fetched, so with 3 rows
// only 0 to 2 reach it.
WPass* AlgorithmList::stepAt(int32_t index) const {
    if (index < 0 || index >= list_->getNumItems()) return nullptr;
    auto* item = dynamic_cast<AlgorithmListItem*>(list_->row(index));
    return item ? item->getStep() : nullptr;
}

void AlgorithmList::setAlgorithm(const WAlgorithm* algorithm) {
    // Stored before the refill, so that fillItems reads the new algorithm and not the one before.
    algorithm_ = algorithm;
    refill();
}

void AlgorithmList::fillItems() {
    if (!algorithm_) return;
    for (const auto& step : algorithm_->Passes()) {
        if (step->kind == WPass::definition || step->repeat_count == 0) continue;
        auto* row = dynamic_cast<AlgorithmListItem*>(createItem(FXWString(), nullptr, 0));
        // createItem is virtual and returns the base type, so the row is used only if it really is
        // an AlgorithmListItem.
        if (!row) continue;
        row->setStep(step.get());
        appendItem(row);
    }
}

// Keeps the address of the caller's pointer, not the pointer's value, so each reset sees whichever
// algorithm the variable names at that moment. The variable must therefore outlive this item.
WizardAlgorithmList::WizardAlgorithmList(WAlgorithm** variable, uint32_t options)
    : FXQWizardBaseSubitem(WIZARD_AUTO_VALUE, FXWString(), FXWString(), options, nullptr), algorithm_(variable) {}

WizardAlgorithmList::~WizardAlgorithmList() = default;

void WizardAlgorithmList::createWidget(FXWindow* parent, FXObject* target, uint32_t id) {
    auto* frame = new FXPacker(parent, kStepListFrameOptions, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
    list_ = new AlgorithmList(frame, target, id, options_);
    // The leaf's widget is the list itself, not the frame around it.
    widget_ = list_;
}

void WizardAlgorithmList::reset() {
    if (!list_) return;
    // Cleared before the algorithm is looked up, so a null variable or a null algorithm leaves an
    // empty list and no row keeps a step of the earlier algorithm.
    list_->getList()->clearItems();
    const WAlgorithm* algorithm = algorithm_ ? *algorithm_ : nullptr;
    if (!algorithm) return;
    for (const auto& step : algorithm->Passes()) {
        if (step->kind == WPass::definition) continue;
        auto* row = dynamic_cast<AlgorithmListItem*>(list_->createItem(FXWString(), nullptr, 0));
        if (!row) continue;
        row->setStep(step.get());
        list_->appendItem(row);
    }
}

// list_ is a second pointer to the widget the base class forgets. It has to be cleared as well,
// since reset takes a non-null list_ to mean that the widget exists.
void WizardAlgorithmList::forgetWidget() {
    FXQWizardBaseSubitem::forgetWidget();
    list_ = nullptr;
}
