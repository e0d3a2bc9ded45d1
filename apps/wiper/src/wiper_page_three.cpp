#include "wiper_page_three.h"

#include "appframe/wizard_item.h"
#include "appframe/wizard_subitem.h"
#include "diskaccess/wipe_algorithm.h"
#include "widgets/combo_box.h"

namespace {

// The file's algorithms by name, then the custom and file entries.
class PageThreeBox : public FXQWizardComboBox {
public:
    PageThreeBox(const WContainer* algorithms, int32_t* index)
        : FXQWizardComboBox(index, 10, 1, 0x101400), algorithms_(algorithms) {}
    void reset() override {
        FXComboBox* box = getComboBox();
        if (!box) return;
        box->clearItems();
        for (const auto& algorithm : algorithms_->Algorithms()) box->appendItem(FXWString(icu::UnicodeString::fromUTF8(algorithm->Name())));
        box->appendItem(FXWString());
        box->appendItem(FXWString());
        box->setNumVisible(static_cast<int32_t>(algorithms_->Algorithms().size()) + 2);
        FXQWizardComboBox::reset();
        writeValue();
    }

private:
    const WContainer* algorithms_;
};

}  // namespace

void wiper_add_algorithm_items(FXQWizardBaseItem* container, int32_t* algorithm_index, const WContainer* algorithms) {
    container->appendItem(new PageThreeBox(algorithms, algorithm_index));
}
