#pragma once
// Wizard leaves over the views: the sizer and the follow box exchange one
// integer like every choose leaf; the file-browsing leaves stand on a file
// browser, which must outlive the page record, and exchange nothing.
#include <cstdint>

#include "appframe/wizard_subitem.h"

class FXQFileBrowser;
class FXQDirTreeList;
class FXQFileNameField;
class FXQFileNameFilter;
class FXQFilePreviewPanel;
class FXQFileList;

class FXQWizardSizer : public FXQWizardChoose {
public:
    using FXQWizardChoose::FXQWizardChoose;
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
};

class FXQWizardFollowBox : public FXQWizardChoose {
public:
    using FXQWizardChoose::FXQWizardChoose;
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
};

// A leaf bound to a browser: numbered by the page, without caption or tip.
class FXQWizardBrowserSubitem : public FXQWizardBaseSubitem {
public:
    FXQWizardBrowserSubitem(FXQFileBrowser* browser, uint32_t options);
    bool readValue(void*) override { return false; }
    void writeValue() override {}
    // The view itself, inside its frame where it has one.
    FXWindow* getView() const { return view_; }
    // A frame holding the view is enabled and disabled with it.
    void enable() override;
    void disable() override;
    void forgetWidget() override;
    FXQFileBrowser* getBrowser() const { return browser_; }

protected:
    FXQFileBrowser* browser_;
    FXWindow* view_ = nullptr;
};

class FXQWizardDirTreeList : public FXQWizardBrowserSubitem {
public:
    using FXQWizardBrowserSubitem::FXQWizardBrowserSubitem;
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
    FXQDirTreeList* getTree() const;
};

class FXQWizardFileNameField : public FXQWizardBrowserSubitem {
public:
    using FXQWizardBrowserSubitem::FXQWizardBrowserSubitem;
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
    FXQFileNameField* getField() const;
};

class FXQWizardFileNameFilter : public FXQWizardBrowserSubitem {
public:
    using FXQWizardBrowserSubitem::FXQWizardBrowserSubitem;
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
    FXQFileNameFilter* getFilter() const;
};

class FXQWizardFilePreviewPanel : public FXQWizardBrowserSubitem {
public:
    using FXQWizardBrowserSubitem::FXQWizardBrowserSubitem;
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
    FXQFilePreviewPanel* getPanel() const;
};

class FXQWizardFileList : public FXQWizardBrowserSubitem {
public:
    using FXQWizardBrowserSubitem::FXQWizardBrowserSubitem;
    void createWidget(FXWindow* parent, FXObject* target, uint32_t id) override;
    FXQFileList* getList() const;
};
