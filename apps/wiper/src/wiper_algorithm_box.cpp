// The wizard's algorithm box and the description beside it.
#include "wiper_algorithm_box.h"

#include <algorithm>
#include <string>

#include "appframe/text_view.h"
#include "diskaccess/wipe_algorithm.h"
#include "runtime/converter.h"
#include "runtime/message_catalogue.h"
#include "widgets/combo_box.h"

// An 8-bit text of the algorithm file in the algorithm's own code page;
// the container's stands in for an algorithm that has none.
FXWString wiper_algorithm_text(const std::string& bytes, const WAlgorithm& algorithm, const WContainer& algorithms) {
    const std::string& page =
        algorithm.HasCodePage() && !algorithm.CodePage().empty() ? algorithm.CodePage() : algorithms.CodePage();
    Processor::ConverterICU converter(page.empty() ? nullptr : page.c_str());
    icu::UnicodeString text;
    converter.ToString(text, bytes.data(), static_cast<int32_t>(bytes.size()));
    return FXWString(text);
}

// A description is shown as mark-up: a "<" that would open a tag never
// closed would make the view drop the whole text, so it gets a blank after
// it and reads as itself.
FXWString wiper_description_markup(const FXWString& text) {
    const int32_t last_close = text.lastIndexOf(u'>');
    FXWString out;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        out.append(c);
        if (c != u'<' || i < last_close || i + 1 >= text.length()) continue;
        const char16_t next = text.charAt(i + 1);
        if ((next >= u'a' && next <= u'z') || next == u'/') out.append(u' ');
    }
    return out;
}


WAlgorithm* wiper_chosen_algorithm(const WContainer& algorithms, int32_t index) {
    const auto& list = algorithms.Algorithms();
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<size_t>(index)].get();
}

WiperAlgorithmBox::WiperAlgorithmBox(const WContainer* algorithms, int32_t* algorithm_index)
    : FXQWizardComboBox(algorithm_index, kColumns, 0, kOptions), algorithms_(algorithms) {}

WiperAlgorithmBox::~WiperAlgorithmBox() = default;

WAlgorithm* WiperAlgorithmBox::algorithmAt(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return nullptr;
    return entries_[static_cast<size_t>(index)];
}

void WiperAlgorithmBox::reset() {
    FXComboBox* combo = getComboBox();
    if (!combo) return;
    // A page shown again is filled again, never appended to.
    combo->clearItems();
    entries_.clear();
    if (algorithms_) {
        for (const auto& algorithm : algorithms_->Algorithms()) {
            // Item data is 32-bit: the entry's place stands for its algorithm.
            entries_.push_back(algorithm.get());
            combo->appendItem(wiper_algorithm_text(algorithm->Name(), *algorithm, *algorithms_),
                              static_cast<uint32_t>(entries_.size()));
        }
    }
    combo->appendItem(FXWString(Processor::message_text(270)));
    combo->appendItem(FXWString(Processor::message_text(897)));
    if (variable_ && *variable_ >= 0 && *variable_ < combo->getNumItems()) combo->setCurrentItem(*variable_);
    combo->setNumVisible(std::min(combo->getNumItems(), kMostVisibleRows));
    writeValue();
}

void WiperAlgorithmBox::writeValue() {
    FXComboBox* combo = getComboBox();
    if (!combo || !variable_) return;
    const int32_t index = *variable_;
    if (index < 0 || index >= combo->getNumItems()) return;
    combo->setCurrentItem(index);
    if (const WAlgorithm* algorithm = algorithmAt(index)) {
        tip_text_ = wiper_description_markup(wiper_algorithm_text(algorithm->Description(), *algorithm, *algorithms_));
    } else {
        tip_text_ = FXWString(Processor::message_text(index == combo->getNumItems() - 1 ? 898 : 271));
    }
}

WiperAlgorithmDesc::WiperAlgorithmDesc(WiperAlgorithmBox* box, int32_t* algorithm_index)
    : FXQWizardDescription(nullptr, algorithm_index, kOptions), box_(box) {}

WiperAlgorithmDesc::~WiperAlgorithmDesc() = default;

void WiperAlgorithmDesc::writeValue() {
    FXQTextView* view = getView();
    if (!view || !box_) return;
    view->setText(box_->getTipText());
}
