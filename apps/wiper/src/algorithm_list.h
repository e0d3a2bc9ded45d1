#pragma once
// The step list of one wipe algorithm: a three-column list view (number,
// write or verify, pattern) whose rows each show one step, and the wizard
// leaf that puts such a list on a page and fills it from an algorithm
// variable.
#include <cstdint>

#include "appframe/wizard_subitem.h"
#include "views/list_view.h"

class WAlgorithm;
struct WPass;

class AlgorithmListItem : public FXQListViewItem {
    FX_OBJECT_CLASS(AlgorithmListItem)

public:
    AlgorithmListItem() = default;
    ~AlgorithmListItem() override;

    // Column 0 the step's number, 1 its action, 2 its pattern (none for a
    // verify step); false for no step or another column.
    bool getCellText(int32_t column, FXWString& text, int32_t width) const override;

    WPass* getStep() const { return step_; }
    void setStep(WPass* step) { step_ = step; }

private:
    WPass* step_ = nullptr;  // the algorithm's, not owned
};

class AlgorithmList : public FXQListView {
    FX_OBJECT_CLASS(AlgorithmList)

public:
    enum : int32_t { COLUMN_NUMBER = 0, COLUMN_ACTION = 1, COLUMN_PATTERN = 2 };

    AlgorithmList(FXWindow* parent, FXObject* target = nullptr, uint32_t selector = 0, uint32_t options = 0);
    ~AlgorithmList() override;

    // A row with no step; the caller sets it.
    FXQListViewItem* createItem(const FXWString& text, FXIcon* icon, uint32_t data) override;
    bool describeColumn(FXQColumn& column) override;
    void addColumns() override;

    // The step of a row, none for an index outside the list.
    WPass* stepAt(int32_t index) const;
    // Rows for the steps of the algorithm (not owned; none empties the
    // list), made again whenever the list refills; steps written no time
    // are left out.
    void setAlgorithm(const WAlgorithm* algorithm);
    void fillItems() override;

protected:
    AlgorithmList() = default;

private:
    const WAlgorithm* algorithm_ = nullptr;
};

// Leaf item bound to a pointer to an algorithm (the composed one): its
// widget is the step list, refilled by reset.
class WizardAlgorithmList : public FXQWizardBaseSubitem {
public:
    WizardAlgorithmList(WAlgorithm** variable, uint32_t options);
    ~WizardAlgorithmList() override;

    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
    void reset() override;
    bool readValue(void*) override { return false; }
    void writeValue() override {}
    void forgetWidget() override;

    AlgorithmList* getList() const { return list_; }

private:
    WAlgorithm** algorithm_;
    AlgorithmList* list_ = nullptr;
};
