// The combo box's item operations: the list changes, and the field shows
// the current item's text whenever the change touches it.
#include "toolkit/diagnostics.h"
#include "widgets/combo_box.h"
#include "widgets/list.h"
#include "widgets/text_field.h"

int32_t FXComboBox::getNumItems() const { return list_->getNumItems(); }
void FXComboBox::setNumVisible(int32_t rows) { list_->setNumVisible(rows); }
int32_t FXComboBox::getNumVisible() const { return list_->getNumVisible(); }
int32_t FXComboBox::getCurrentItem() const { return list_->getCurrentItem(); }
bool FXComboBox::isItemCurrent(int32_t index) const { return list_->isItemCurrent(index); }

void FXComboBox::setCurrentItem(int32_t index) {
    // Choosing the item that is already current does nothing, so text the user has typed over it
    // stays in the field.
    if (list_->getCurrentItem() == index) return;
    list_->setCurrentItem(index);
    // A negative index means no current item. Only a static field is blanked then; an editable one
    // keeps its text.
    if (index >= 0)
        field_->setText(list_->getItemText(index));
    else if (isStatic())
        field_->setText(FXWString());
}

int32_t FXComboBox::appendItem(const FXWString& text, uint32_t data) {
    const int32_t index = list_->appendItem(text, nullptr, data);
    // The new item is the last one: with three items before, it has index 3. The field takes its
    // text only if the list has made that item the current one.
    if (list_->isItemCurrent(list_->getNumItems() - 1)) field_->setText(text);
    recalc();
    return index;
}

// The list moves its current mark along with the item it marks, so an
// insertion leaves the current item, and the field, as they were.
int32_t FXComboBox::prependItem(const FXWString& text, uint32_t data) {
    const int32_t index = list_->prependItem(text, nullptr, data);
    recalc();
    return index;
}

int32_t FXComboBox::insertItem(int32_t index, const FXWString& text, uint32_t data) {
    const int32_t at = list_->insertItem(index, text, nullptr, data);
    recalc();
    return at;
}

int32_t FXComboBox::replaceItem(int32_t index, const FXWString& text, uint32_t data) {
    if (list_->isItemCurrent(index)) field_->setText(text);
    const int32_t at = list_->replaceItem(index, text, nullptr, data);
    recalc();
    return at;
}

void FXComboBox::removeItem(int32_t index) {
    // The current index is read after the removal, because the list may have moved its mark or
    // dropped it. A negative index empties the field.
    list_->removeItem(index);
    const int32_t current = list_->getCurrentItem();
    field_->setText(current >= 0 ? list_->getItemText(current) : FXWString());
    recalc();
}

void FXComboBox::clearItems() {
    list_->clearItems();
    // Emptied whether or not the field is static, unlike setCurrentItem with a negative index.
    field_->setText(FXWString());
    recalc();
}

void FXComboBox::setItemText(int32_t index, const FXWString& text) {
    if (list_->isItemCurrent(index)) field_->setText(text);
    list_->setItemText(index, text);
    recalc();
}

FXWString FXComboBox::getItemText(int32_t index) const { return list_->getItemText(index); }

// Asks the item object itself, where getItemText asks the list. The index has to name an item,
// since the result is used at once.
FXWString FXComboBox::retrieveItemText(int32_t index) const { return list_->retrieveItem(index)->getText(); }

void FXComboBox::setItemData(int32_t index, uint32_t data) { list_->setItemData(index, data); }
uint32_t FXComboBox::getItemData(int32_t index) const { return list_->getItemData(index); }
