#pragma once
// Wizard leaves over the disk browser: the colour legend panel and the
// list of the disk operations queued so far. They edit no variable.
#include <cstdint>

#include "appframe/wizard_subitem.h"

class FXQDaBrowser;

// A leaf that shows a disk browser.
class FXQWizardDaSubitem : public FXQWizardBaseSubitem {
public:
    FXQWizardDaSubitem(FXQDaBrowser* browser, uint32_t options);
    // Nothing to validate: always true.
    bool readValue(void* data) override;

    FXQDaBrowser* getBrowser() const { return browser_; }

protected:
    FXQDaBrowser* browser_;
};

// The disk graph view of the browser.
class FXQWizardDaGraphView : public FXQWizardDaSubitem {
public:
    using FXQWizardDaSubitem::FXQWizardDaSubitem;
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
};

// Three legend entries (primary, logical, unallocated) in a row.
class FXQWizardDaColorPanel : public FXQWizardDaSubitem {
public:
    using FXQWizardDaSubitem::FXQWizardDaSubitem;
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
};

// A leaf about disk operations.
class FXQWizardDABaseSubitem : public FXQWizardBaseSubitem {
public:
    explicit FXQWizardDABaseSubitem(uint32_t options);
    bool readValue(void* data) override;
};

// The pending disk operations, one line each, rebuilt on every reset.
class FXQWizardDASchedule : public FXQWizardDABaseSubitem {
public:
    FXQWizardDASchedule(uint32_t options, uint32_t mode);
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
    void reset() override { refresh(); }
    void refresh();

    uint32_t getMode() const { return mode_; }

private:
    uint32_t mode_;
};
