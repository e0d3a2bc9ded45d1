/*
 * Gives FXDict a typed face: the public calls forward to the base and cast its untyped pointers to
 * UTF-16 text, which holds as long as createData yields such text.
 */
#pragma once
// A dictionary whose data are owned copies of NUL-terminated UTF-16 texts.
#include "toolkit/dict.h"

class FXStringDict : public FXDict {
    FX_OBJECT_CLASS(FXStringDict)

public:
    FXStringDict() = default;
    // Once this destructor ends, virtual calls from the base's destructor no longer reach
    // deleteData below, so texts needing it must be released before then.
    ~FXStringDict() override;

    const char16_t* insert(const FXWString& key, const char16_t* text, bool mark = false) {
        return static_cast<const char16_t*>(FXDict::insert(key, text, mark));
    }
    const char16_t* replace(const FXWString& key, const char16_t* text, bool mark = false) {
        return static_cast<const char16_t*>(FXDict::replace(key, text, mark));
    }
    const char16_t* find(const FXWString& key) const { return static_cast<const char16_t*>(FXDict::find(key)); }
    const char16_t* data(int32_t pos) const { return static_cast<const char16_t*>(FXDict::data(pos)); }

protected:
    void* createData(const void* text) override;
    void deleteData(void* text) override;
};
