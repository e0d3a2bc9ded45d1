#pragma once
// The wiper's application object: the disk-tool application that owns the
// wizard, runs the wipes the wizard queues and remembers the first sector
// error the user chose to ignore, so that such a run is not called a
// success.
#include <cstdint>
#include <vector>

#include "diskaccess/user_operations.h"
#include "disktools/da_app.h"
#include "toolkit/wstring.h"

class FXWiperWizard;
class FXTooltip;
class WiperStartupImages;

class WiperApplication : public FXQDaApp {
    FX_OBJECT_CLASS(WiperApplication)

public:
    static constexpr FXColor kBannerColor = 0xFFCC6633;
    // The program's exit status, for scripts. 1 is the toolkit's own (bad
    // command-line options) and 2 a scripted run refused before it began.
    enum ExitStatus : int {
        kExitDone = 0,            // every wipe done, or left before anything was written
        kExitFailed = 3,          // a wipe or another step failed, or a checked object or a step was never queued
        kExitCancelled = 4,       // the run was cancelled after it began
        kExitIgnoredErrors = 5,   // the run ended, but with sector errors ignored
    };

    // The pictures must outlive the application.
    WiperApplication(const FXWString& name, const FXWString& vendor, const WiperStartupImages* images);
    ~WiperApplication() override;

    // The disk scan, then the wizard and its algorithms.
    void create() override;
    // The wizard goes first, then the disk editor's host.
    void destroy() override;
    // The wizard modally until it hides; a failed scan does not stop it.
    int32_t run() override;
    // A scripted run (WIPER_EVENTS) keeps its settings in "wiper.ini" of its
    // working folder: it never reads what another run stored, nor changes
    // the program's own.
    FXRegistry* createRegistry() override;
    FXColor getPendingBannerColor() override { return kBannerColor; }
    void* getModalWindowHandle() override;
    uint8_t runUserOperation(uint32_t context, uint32_t holder, uint32_t* id) override;
    void releaseUserOperation(uint32_t key) override;
    void getUserOperationSize(uint32_t context, uint32_t* holder, uint32_t* id_copy, da_value* id,
                              uint64_t* out) override;
    int onDiskError(da_value disk_name, int operation, da_sector sector, da_value extra) override;
    // Notes a stop at the question about an object in use.
    int onDiskLockFailed(da_value volume, uint32_t flags, const char* name) override;
    // Only where nothing follows a wipe: a partition deleted or formatted
    // afterwards would be changed under its user all the same.
    bool mayLeaveOutInUse() override;

    FXWiperWizard* getWizard() const { return wizard; }
    void setTooltip(FXTooltip* window) { tooltip = window; }
    // The text of the first question of the run answered Ignore or Ignore
    // all; empty when there was none. A run clears it.
    const FXWString& firstIgnoredError() const { return first_ignored_; }
    void clearIgnoredErrors() {
        first_ignored_.remove();
        in_use_left_out_.clear();
    }
    // A run of the queued wipes begins: what an earlier one left is
    // forgotten, and the wipes it runs are noted, in their order.
    void beginRun();
    // What the run did, object by object: what was wiped, what was written
    // only in part and what was not written; empty when it queued no wipe.
    FXWString runAccount() const;
    // The whole disks left out as in use after the run had emptied their
    // tables; empty when there were none.
    FXWString emptiedLeftOutText() const;
    // Objects not written because one left out lies inside them.
    const std::vector<FXWString>& besideLeftOut() const { return beside_left_out_; }
    // The objects the run found in use and left out, as the user chose:
    // nothing of them was written.
    const std::vector<FXWString>& inUseLeftOut() const { return in_use_left_out_; }
    // What the run of the wizard's wipes came to; read before destroy.
    int exitStatus() const;

protected:
    WiperApplication() = default;

private:
    FXWiperWizard* wizard = nullptr;
    FXTooltip* tooltip = nullptr;
    const WiperStartupImages* images_ = nullptr;
    FXWString first_ignored_;
    std::vector<FXWString> in_use_left_out_;
    std::vector<FXWString> beside_left_out_;
    // The run's wipes by their operation's id, with what became of them.
    struct RunWipe {
        int32_t id;
        FXWString name;
        DaProcessor::AlgorithmWipeOperation::outcome outcome;
        bool table_emptied;  // its empty table was written, whatever came after
    };
    std::vector<RunWipe> run_wipes_;
    bool stopped_at_question_ = false;
    // What could not be read of the algorithm file; shown when the run starts.
    FXWString algorithm_problem_;
};
