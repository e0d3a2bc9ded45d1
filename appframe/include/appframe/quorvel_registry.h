#pragma once
// The settings of an application: exactly one file, the executable's path
// followed by ".ini", read once at start through the program's file layer
// and written back whole at the end.
#include <cstdint>

#include "toolkit/registry.h"

class FXQRegistry : public FXRegistry {
public:
    FXQRegistry(const FXWString& application, const FXWString& vendor);
    ~FXQRegistry() override;

    // Every entry read is the user's own (mark 1), so entries nobody
    // touched are written back too. Only a missing file starts from the
    // defaults and is made at the end; one that is there and cannot be
    // read whole, or is no plain file, is kept as it is: one warning, and
    // this run's settings stay in memory.
    bool readAll() override;
    // Writes every time: a new file beside the old one with its
    // permissions, made afresh at a name no one can guess and renamed over
    // it once written whole. False (the old file untouched) otherwise, with
    // one warning, and always for a file readAll kept (which warned then).
    bool writeUser() override;
    // The file WIPER_SETTINGS names, else the executable's path followed
    // by ".ini"; tests point it elsewhere.
    virtual FXWString settingsPath();

protected:
    void openForReading(FXSettingsHandle& handle, const FXWString& file) override;
    void openForWriting(FXSettingsHandle& handle, const FXWString& file) override;
    // Through a buffer of the file's bytes: a line feed ends the line and
    // is not kept, every carriage return is dropped, a NUL byte ends the
    // line's text (the rest of the line is skipped); a line longer than
    // the buffer comes in pieces. True when a byte was consumed.
    bool readLine(char* buffer, int32_t capacity, FXSettingsHandle handle) override;
    bool closeFile(FXSettingsHandle handle, bool reading) override;
    void writeText(const char* text, FXSettingsHandle handle) override;
    void writeNewline(FXSettingsHandle handle) override;
    // The handle remembers whether the last piece filled the buffer first.
    bool readLineEnded(const char* piece, size_t length, FXSettingsHandle handle) override;

private:
    bool kept_ = false;         // the file there is the user's, never written over
    bool read_failed_ = false;  // the last reading stopped before the file's end
    int write_error_ = 0;       // why the last writing failed (errno)
};
