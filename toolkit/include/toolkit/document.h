#pragma once
// A document: a title, a file name and a modified flag, which widgets show
// through GUI updates.
#include "toolkit/object.h"
#include "toolkit/wstring.h"

class FXDocument : public FXObject {
    FX_OBJECT_CLASS(FXDocument)

public:
    enum : uint32_t {
        ID_TITLE = 10000,
        ID_FILENAME = 10001,
    };

    FXDocument() = default;
    ~FXDocument() override = default;

    void setTitle(const FXWString& title) { title_ = title; }
    const FXWString& getTitle() const { return title_; }
    void setFilename(const FXWString& filename) { filename_ = filename; }
    const FXWString& getFilename() const { return filename_; }
    void setModified(bool modified) { modified_ = modified; }
    bool isModified() const { return modified_; }

    // Send the sender the title (file name), with "*" when modified.
    long onUpdTitle(FXObject* sender, FXSelector selector, void* data);
    long onUpdFilename(FXObject* sender, FXSelector selector, void* data);

private:
    FXWString title_;
    FXWString filename_;
    bool modified_ = false;
};
