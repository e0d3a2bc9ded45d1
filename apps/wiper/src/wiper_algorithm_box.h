#pragma once
// The algorithm choice of the wizard: a combo box of the algorithm file's
// algorithms followed by the custom and the load-from-file entries, whose
// tip text is the description of the chosen entry, and the description
// item that shows that text beside it.
#include <cstdint>
#include <vector>

#include <string>

#include "appframe/wizard_subitem.h"

class WAlgorithm;
class WContainer;

// An 8-bit text of the algorithm file in the algorithm's own code page;
// the container's stands in for an algorithm that has none.
FXWString wiper_algorithm_text(const std::string& bytes, const WAlgorithm& algorithm, const WContainer& algorithms);
// A description made safe to show as mark-up.
FXWString wiper_description_markup(const FXWString& text);

// The algorithm of a box entry: entries below the container's count are
// its algorithms in file order; the custom and file entries have none.
WAlgorithm* wiper_chosen_algorithm(const WContainer& algorithms, int32_t index);

class WiperAlgorithmBox : public FXQWizardComboBox {
public:
    static constexpr int32_t kColumns = 10;
    static constexpr uint32_t kOptions = 0x101400;
    // The drop-down list never grows taller than this; a longer one scrolls.
    static constexpr int32_t kMostVisibleRows = 20;

    WiperAlgorithmBox(const WContainer* algorithms, int32_t* algorithm_index);
    ~WiperAlgorithmBox() override;

    // Fills the box anew: the algorithms, then the custom and file entries.
    void reset() override;
    // Shows the chosen entry and takes its description as the tip text.
    void writeValue() override;

    // The algorithm of an entry, none for the custom and file entries or an
    // index outside the box.
    WAlgorithm* algorithmAt(int32_t index) const;

private:
    const WContainer* algorithms_;
    std::vector<WAlgorithm*> entries_;  // the algorithms listed, in box order
};

// The description of the box's chosen entry.
class WiperAlgorithmDesc : public FXQWizardDescription {
public:
    static constexpr uint32_t kOptions = 0x3c03;

    WiperAlgorithmDesc(WiperAlgorithmBox* box, int32_t* algorithm_index);
    ~WiperAlgorithmDesc() override;

    void writeValue() override;

private:
    WiperAlgorithmBox* box_;
};
