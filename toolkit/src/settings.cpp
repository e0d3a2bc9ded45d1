/*
 * Holds settings as a dictionary of sections, each a dictionary from key to text, and converts
 * typed values to and from that text. The read methods look up through entryText() and fall back
 * to the caller's default; the write methods go through store(), which makes the section when
 * needed and sets modified_. An empty section or key name ends in fxfatal.
 */
#include "toolkit/color_names.h"
#include "toolkit/diagnostics.h"
#include "toolkit/settings.h"
#include "toolkit/wide_text.h"

namespace {

// `operation` is the name of the public method, so that the message points at the call that went
// wrong.
void check_section(const FXWString& section, const char* operation) {
    if (section.isEmpty()) fxfatal("FXSettings::%s: NULL section argument.\n", operation);
}

void check_key(const FXWString& key, const char* operation) {
    if (key.isEmpty()) fxfatal("FXSettings::%s: NULL key argument.\n", operation);
}

}  // namespace

// The base's destructor would release the sections through its own
// deleteData, which keeps them.
FXSettings::~FXSettings() { FXDict::clear(); }

// The argument is ignored: a section starts out as an empty dictionary, to be released by
// deleteData() as the same type.
void* FXSettings::createData(const void*) { return new FXStringDict; }

void FXSettings::deleteData(void* data) { delete static_cast<FXStringDict*>(data); }

FXStringDict* FXSettings::sectionFor(const FXWString& section, const char* operation) {
    check_section(section, operation);
    auto* dict = static_cast<FXStringDict*>(insert(section, nullptr, false));
    if (!dict) {
        // A section loaded from a stream comes without its dictionary.
        remove(section);
        // With the bare entry gone, inserting the name again gives the section a dictionary of its
        // own.
        dict = static_cast<FXStringDict*>(insert(section, nullptr, false));
    }
    return dict;
}

const char16_t* FXSettings::entryText(const FXWString& section, const FXWString& key, const char* operation) {
    check_section(section, operation);
    check_key(key, operation);
    FXStringDict* dict = findSection(section);
    return dict ? dict->find(key) : nullptr;
}

bool FXSettings::store(const FXWString& section, const FXWString& key, const char16_t* text, const char* operation) {
    FXStringDict* dict = sectionFor(section, operation);
    check_key(key, operation);
    // The `true` marks the entry as one to be saved: saveText() skips entries without the mark.
    dict->replace(key, text, true);
    modified_ = true;
    return true;
}

const char16_t* FXSettings::readStringEntry(const FXWString& section, const FXWString& key, const char16_t* def) {
    const char16_t* text = entryText(section, key, "readStringEntry");
    // The default stands in for a missing entry; one that is present with empty text is returned
    // as it is.
    return text ? text : def;
}

int32_t FXSettings::readIntEntry(const FXWString& section, const FXWString& key, int32_t def) {
    const char16_t* text = entryText(section, key, "readIntEntry");
    if (!text) return def;
    bool ok = false;
    int32_t value = FXWString(text).toLong(0, &ok);
    // Text that does not convert counts like a missing entry, so a damaged value yields the
    // default and not a stray number.
    return ok ? value : def;
}

uint32_t FXSettings::readUnsignedEntry(const FXWString& section, const FXWString& key, uint32_t def) {
    const char16_t* text = entryText(section, key, "readUnsignedEntry");
    if (!text) return def;
    bool ok = false;
    uint32_t value = FXWString(text).toULong(0, &ok);
    return ok ? value : def;
}

double FXSettings::readRealEntry(const FXWString& section, const FXWString& key, double def) {
    const char16_t* text = entryText(section, key, "readRealEntry");
    if (!text) return def;
    double value = 0;
    return fxwsscanf(text, L"%lf", &value) == 1 ? value : def;
}

FXColor FXSettings::readColorEntry(const FXWString& section, const FXWString& key, FXColor def) {
    const char16_t* text = entryText(section, key, "readColorEntry");
    // The default covers a missing entry alone; text that names no colour gets whatever
    // fxcolorbyname makes of it.
    return text ? fxcolorbyname(FXWString(text)) : def;
}

bool FXSettings::writeStringEntry(const FXWString& section, const FXWString& key, const char16_t* text) {
    // A null text is stored as an empty one, so the entry exists afterwards.
    return store(section, key, text ? text : u"", "writeStringEntry");
}

bool FXSettings::writeIntEntry(const FXWString& section, const FXWString& key, int32_t value) {
    FXWString text;
    text.format(L"%i", value);
    return store(section, key, text.getTerminatedBuffer(), "writeIntEntry");
}

bool FXSettings::writeUnsignedEntry(const FXWString& section, const FXWString& key, uint32_t value) {
    FXWString text;
    text.format(L"%u", value);
    return store(section, key, text.getTerminatedBuffer(), "writeUnsignedEntry");
}

bool FXSettings::writeRealEntry(const FXWString& section, const FXWString& key, double value) {
    FXWString text;
    // Sixteen significant digits write 0.1 as 0.1, where seventeen would give 0.10000000000000001.
    text.format(L"%.16g", value);
    return store(section, key, text.getTerminatedBuffer(), "writeRealEntry");
}

bool FXSettings::writeColorEntry(const FXWString& section, const FXWString& key, FXColor color) {
    FXWString text = fxcolorname(color);
    return store(section, key, text.getTerminatedBuffer(), "writeColorEntry");
}

bool FXSettings::deleteEntry(const FXWString& section, const FXWString& key) {
    // Going through sectionFor() means that a section not there yet is created, and the settings
    // count as modified even if there was no such key.
    FXStringDict* dict = sectionFor(section, "deleteEntry");
    check_key(key, "deleteEntry");
    dict->remove(key);
    modified_ = true;
    return true;
}

bool FXSettings::deleteSection(const FXWString& section) {
    check_section(section, "deleteSection");
    remove(section);
    modified_ = true;
    return true;
}

bool FXSettings::clear() {
    // The base class has to be named, or this method would call itself.
    FXDict::clear();
    modified_ = true;
    return true;
}

bool FXSettings::existingSection(const FXWString& section) {
    check_section(section, "existingSection");
    return find(section) != nullptr;
}

bool FXSettings::existingEntry(const FXWString& section, const FXWString& key) {
    return entryText(section, key, "existingEntry") != nullptr;
}
