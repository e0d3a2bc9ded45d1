#pragma once
// The toolkit's persistent settings: system-wide settings directories (the
// one named by "FXDIR", else the first "fxrc" found in the system list or
// on "PATH") under the user's own ("~/.fxrc"), whose entries win. Entries
// changed during the run are written back to the user's application file.
//
// A settings directory holds "Desktop" (toolkit-wide), and either a vendor
// subdirectory with the vendor's own file and the application's file, or
// without a vendor the application's file directly.
#include <string>

#include "toolkit/settings.h"

class FXRegistry : public FXSettings {
public:
    FXRegistry(const FXWString& application = FXWString(), const FXWString& vendor = FXWString());
    ~FXRegistry() override;

    // True when at least one file was read.
    virtual bool readAll();
    // True when nothing needed writing or the write-back succeeded. The
    // user's file is replaced in one rename of a complete new file beside
    // it, so it holds the old or the new contents, never a part. The new
    // file is made afresh at a name no one can guess; a link at the user's
    // file is replaced, never written through. A failure warns once.
    virtual bool writeUser();
    // True when at least one of the directory's files was read.
    bool readFromDir(const FXWString& directory, bool mark);

    const FXWString& getAppKey() const { return application_; }
    const FXWString& getVendorKey() const { return vendor_; }

    // The ':'-separated places searched for "fxrc" before "PATH".
    const FXWString& getSystemDirs() const { return system_dirs_; }
    void setSystemDirs(const FXWString& list) { system_dirs_ = list; }

protected:
    // The write-back's new file is written through the descriptor it was
    // made with; any other file as the settings open it.
    void openForWriting(FXSettingsHandle& handle, const FXWString& file) override;

private:
    // The directory, made when missing; false (with a warning) when it
    // cannot be had.
    static bool haveDir(const FXWString& directory);

    FXWString application_;
    FXWString vendor_;
    FXWString system_dirs_;
    // During writeUser: the new file, until the settings open it.
    int pending_fd_ = -1;
    std::string pending_name_;
};
