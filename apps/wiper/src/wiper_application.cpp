#include "wiper_application.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "appframe/message_box.h"
#include "appframe/quorvel_registry.h"
#include "diskaccess/hooks.h"
#include "diskaccess/user_operations.h"
#include "diskeditor/host.h"
#include "diskviews/wipe_queue.h"
#include "runtime/message_catalogue.h"
#include "runtime/resources.h"
#include "toolkit/file_system.h"
#include "widgets/top_window.h"
#include "wiper_wizard.h"

FX_CLASS_RECORD(WiperApplication, FXQDaApp, nullptr, 0)

namespace {

class WiperScriptRegistry : public FXQRegistry {
public:
    using FXQRegistry::FXQRegistry;
    FXWString settingsPath() override {
        FXWString path = FXFileSystem::workingDir();
        path.append(FXWString(u"/wiper.ini"));
        return path;
    }
};

}  // namespace

WiperApplication::WiperApplication(const FXWString& name, const FXWString& vendor, const WiperStartupImages* images)
    : FXQDaApp(name, vendor), images_(images) {}

WiperApplication::~WiperApplication() = default;

void WiperApplication::create() {
    FXQDaApp::create();
    wizard = new FXWiperWizard(this, images_);
    wizard->create();
    // No algorithm file is no error: the wizard offers its own entries.
    std::size_t size = 0;
    std::unique_ptr<char, decltype(&std::free)> text(static_cast<char*>(load_resource("algoritm.ini", &size)),
                                                      &std::free);
    // A line it cannot read is said, with the file and the line: the
    // algorithm whose section holds it is not offered.
    if (text && !wizard->getAlgorithms().Parse(std::string_view(text.get(), size), &wizard->getRandom()))
        algorithm_problem_ = FXWString(Processor::format_message_text(
            1777, Processor::String::fromUTF8("algoritm.ini"),
            static_cast<int64_t>(wizard->getAlgorithms().FailedLine())));
}

FXRegistry* WiperApplication::createRegistry() {
    const char* events = std::getenv("WIPER_EVENTS");
    if (events && *events) return new WiperScriptRegistry(getAppName(), getVendorName());
    return FXQDaApp::createRegistry();
}

void WiperApplication::destroy() {
    if (wizard) {
        wizard->destroy();
        delete wizard;
        wizard = nullptr;
    }
    de_release_host();
    FXQDaApp::destroy();
}

int32_t WiperApplication::run() {
    setRunning();
    if (!wizard) return 0;
    wizard->showPlaced(PLACEMENT_SCREEN);
    wizard->setFocus();
    if (!algorithm_problem_.isEmpty()) wiper_show_error(wizard, algorithm_problem_);
    runModalWhileShown(wizard);
    return 0;
}

int WiperApplication::exitStatus() const {
    // A wizard left before the finish queued nothing that ran.
    if (!wizard || !wizard->ranWipes()) return kExitDone;
    const int32_t result = wizard->runResult();
    // A stop at the question about an object in use is the user's cancel.
    if (result == kCancelledResult || (result != 0 && stopped_at_question_)) return kExitCancelled;
    if (result != 0) return kExitFailed;
    // A checked object that was never queued, or that the run left out as
    // in use or beside one, is not wiped at all; a refused format or delete
    // was not done.
    if (!wizard->leftOut().empty() || !wizard->stepsRefused().empty() || !in_use_left_out_.empty() || !beside_left_out_.empty()) return kExitFailed;
    return first_ignored_.isEmpty() ? kExitDone : kExitIgnoredErrors;
}

void* WiperApplication::getModalWindowHandle() {
    if (getModality() != 1) return nullptr;
    auto* window = dynamic_cast<FXWindow*>(getModalWindow());
    return window ? window->surface() : nullptr;
}

uint8_t WiperApplication::runUserOperation(uint32_t, uint32_t, uint32_t* id) {
    if (!id) return 0;
    const bool ok = DaProcessor::UserOperation::RunRegistered(*id);
    // A wipe told to leave out an object in use went on without writing it:
    // the run is no success, and the object is named at its end.
    const auto it = DaProcessor::UserOperation::Find(static_cast<int32_t>(*id));
    if (it == DaProcessor::UserOperation::End()) return ok ? 1 : 0;
    const auto* wipe = dynamic_cast<const DaProcessor::AlgorithmWipeOperation*>(*it);
    if (!wipe) return ok ? 1 : 0;
    using Outcome = DaProcessor::AlgorithmWipeOperation::outcome;
    if (ok && wipe->result == Outcome::in_use_left_out) in_use_left_out_.push_back(FXWString(wipe->object_name));
    if (ok && wipe->result == Outcome::beside_left_out) beside_left_out_.push_back(FXWString(wipe->object_name));
    for (RunWipe& noted : run_wipes_)
        if (noted.id == wipe->id) {
            noted.outcome = wipe->result;
            noted.table_emptied = wipe->table_emptied;
        }
    return ok ? 1 : 0;
}

void WiperApplication::beginRun() {
    clearIgnoredErrors();
    beside_left_out_.clear();
    stopped_at_question_ = false;
    run_wipes_.clear();
    for (const DaProcessor::UserOperation* op : DaProcessor::UserOperation::Registered())
        if (const auto* wipe = dynamic_cast<const DaProcessor::AlgorithmWipeOperation*>(op); wipe && wipe->queued != 0)
            run_wipes_.push_back(
                {wipe->id, FXWString(wipe->object_name), DaProcessor::AlgorithmWipeOperation::outcome::not_run, false});
}

namespace {

// One sentence of the account, the objects named in the run's order.
void account_sentence(FXWString& account, int number, const std::vector<FXWString>& names) {
    if (names.empty()) return;
    FXWString list;
    for (const FXWString& name : names) {
        if (!list.isEmpty()) list.append(u"; ");
        list.append(name);
    }
    if (!account.isEmpty()) account.append(u' ');
    account.append(FXWString(Processor::format_message_text(number, static_cast<int64_t>(names.size()), list)));
}

}  // namespace

FXWString WiperApplication::runAccount() const {
    using Outcome = DaProcessor::AlgorithmWipeOperation::outcome;
    std::vector<FXWString> wiped, in_part, table_only, not_written;
    for (const RunWipe& noted : run_wipes_) {
        if (noted.outcome == Outcome::wiped) wiped.push_back(noted.name);
        else if (noted.outcome == Outcome::written_in_part) in_part.push_back(noted.name);
        else if (noted.table_emptied) table_only.push_back(noted.name);
        else not_written.push_back(noted.name);
    }
    FXWString account;
    account_sentence(account, 1312, wiped);
    account_sentence(account, 1314, in_part);
    account_sentence(account, 1321, table_only);
    account_sentence(account, 1313, not_written);
    return account;
}

FXWString WiperApplication::emptiedLeftOutText() const {
    using Outcome = DaProcessor::AlgorithmWipeOperation::outcome;
    std::vector<FXWString> table_only;
    for (const RunWipe& noted : run_wipes_)
        if (noted.table_emptied && noted.outcome == Outcome::in_use_left_out) table_only.push_back(noted.name);
    FXWString text;
    account_sentence(text, 1321, table_only);
    return text;
}

int WiperApplication::onDiskLockFailed(da_value volume, uint32_t flags, const char* name) {
    const int answer = FXQDaApp::onDiskLockFailed(volume, flags, name);
    // A copy of the viewer's sectors onto a file in use stops only itself.
    if ((flags & LOCK_QUESTION_IN_USE) && !(flags & LOCK_QUESTION_WRITE) && answer == LOCK_ANSWER_FAIL)
        stopped_at_question_ = true;
    return answer;
}

// The operations are the disk library's; one whose log entry goes (Back
// from the last page, say) is deleted with it, so that queueing again does
// not leave another registered each time.
void WiperApplication::releaseUserOperation(uint32_t serial) { DaProcessor::UserOperation::ReleaseQueued(serial); }

void WiperApplication::getUserOperationSize(uint32_t, uint32_t*, uint32_t* id_copy, da_value* id, uint64_t* out) {
    if (!id) return;
    if (id_copy) *id_copy = static_cast<uint32_t>(*id);
    if (out) DaProcessor::UserOperation::SizeRegistered(static_cast<uint32_t>(*id), out);
}

bool WiperApplication::mayLeaveOutInUse() { return !wizard || wizard->getPartitionMode() == WIPE_MODE_PLAIN; }

int WiperApplication::onDiskError(da_value disk_name, int operation, da_sector sector, da_value extra) {
    const int answer = FXQDaApp::onDiskError(disk_name, operation, sector, extra);
    // A sector left unwritten or unverified makes the run no success.
    if ((answer == DISK_ERROR_IGNORE || answer == DISK_ERROR_IGNORE_ALL) && first_ignored_.isEmpty())
        first_ignored_ = diskErrorText(disk_name, operation, sector);
    return answer;
}
