// The GUI's messenger: framework flags mapped to a box request, the box
// run in GUI context under its control id, and its withdrawal by chores.
#include "appframe/messenger.h"

#include <iterator>

#include "appframe/message_box.h"
#include "appframe/quorvel_app.h"
#include "toolkit/message_types.h"
#include "widgets/top_window.h"

namespace {

const FXMapEntry kMessengerMap[] = {
    fxMapRow(SEL_CHORE, FXQMessenger::ID_CANCEL_QUESTION, &FXQMessenger::onCancelQuestion),
    fxMapRow(SEL_CHORE, FXQMessenger::ID_CANCEL_ALL_QUESTIONS, &FXQMessenger::onCancelAllQuestions),
};

namespace msgflags = Processor::message_flags;

// The framework's button bits are the box's moved up by this many places: boxButtons shifts down,
// frameworkAnswer back up.
constexpr int kButtonShift = 5;
constexpr uint32_t kLastBoxAnswer = MBOX_FREE_4;

}  // namespace

FX_ABSTRACT_CLASS_RECORD(FXQMessenger, FXId, kMessengerMap, std::size(kMessengerMap))

struct FXQMessenger::Question {
    FXQMessenger* messenger;
    std::int32_t key;
    uint32_t flags;
    uint32_t buttons;
    FXWString text;
    FXWString caption;
};

FXQMessenger::FXQMessenger(FXQuorvelApp* app, FXWindow* owner) : FXId(app), owner(owner) {}

FXQMessenger::~FXQMessenger() {
    openBoxes.clear();
    // A withdrawal still queued must not reach a messenger that is gone.
    if (auto* app = dynamic_cast<FXQuorvelApp*>(getApp())) app->removeChores(this, 0);
}

std::uint32_t FXQMessenger::boxFlags(std::uint32_t framework) {
    // An unknown type becomes 0, a box without picture or standard title. The offer bit is passed
    // on at the same position.
    const uint32_t type = framework & msgflags::type_mask;
    return (type >= MBOX_ERROR && type <= MBOX_WARNING ? type : 0) | (framework & msgflags::offer_dont_show);
}

std::uint32_t FXQMessenger::boxButtons(std::uint32_t framework) {
    // The choice flags become the index of the default button, counted from 0: choice_1 selects
    // the second button, and none of them the first. choice_3 sets both bits.
    uint32_t index = 0;
    if (framework & msgflags::choice_1) index |= 1;
    if (framework & msgflags::choice_2) index |= 2;
    if (framework & msgflags::choice_3) index |= 3;
    return ((framework & msgflags::buttons_mask) >> kButtonShift) | index << MBOX_DEFAULT_SHIFT;
}

std::uint32_t FXQMessenger::frameworkAnswer(std::uint32_t answer) {
    // Only a single button bit is a valid answer. 4 becomes 128, while 6 has two bits and gives 0,
    // as does the 0 of a withdrawn question.
    const bool one_bit = answer != 0 && (answer & (answer - 1)) == 0;
    return one_bit && answer <= kLastBoxAnswer ? answer << kButtonShift : 0;
}

std::uint32_t FXQMessenger::Ask(const Processor::MessageRecord& record) { return showMessage(record); }

std::uint32_t FXQMessenger::showMessage(const Processor::MessageRecord& record) {
    // Reported before the box opens, so the trace does not wait for the user.
    if (record.flags & msgflags::also_trace) Report(record);
    const uint32_t box_flags = boxFlags(record.flags);
    // Lives on this stack and is passed by pointer, which holds because callGuiLocked returns only
    // with the answer.
    Question question{this,
                      record.key,
                      box_flags,
                      boxButtons(record.flags),
                      FXQMessageBox::formatText(box_flags & MBOX_TYPE_MASK, 0, record.code, FXWString(record.heading),
                                                FXWString(record.text)),
                      FXWString(record.caption)};
    auto* app = static_cast<FXQuorvelApp*>(getApp());
    return frameworkAnswer(static_cast<uint32_t>(app->callGuiLocked(&FXQMessenger::runQuestion, &question)));
}

std::int32_t FXQMessenger::runQuestion(void* data) {
    auto* question = static_cast<Question*>(data);
    FXQMessenger* self = question->messenger;
    // Without an owner the box belongs to the application's window for dialogs.
    FXWindow* window = self->owner ? self->owner : static_cast<FXQuorvelApp*>(self->getApp())->getRootWindow();
    FXQMessageBox* box = FXQMessageBox::build(window, question->flags, question->text, question->caption,
                                              question->buttons, FXWString(), FXWString());
    // Entered before the modal run, because the withdrawal chores are handled during it and find
    // the box by this key.
    self->openBoxes[question->key] = box;
    const int32_t answer = box->execute(PLACEMENT_OWNER);
    delete box;
    self->openBoxes.erase(question->key);
    return answer;
}

// Only queues a chore, so the box is touched in the GUI and not by the caller. The key travels as
// an unsigned value: -1 goes out as 0xFFFFFFFF and is turned back in onCancelQuestion.
void FXQMessenger::CancelQuestion(std::int32_t key) {
    static_cast<FXQuorvelApp*>(getApp())->addChoreLocked(this, ID_CANCEL_QUESTION, nullptr,
                                                          static_cast<uint32_t>(key), false);
}

void FXQMessenger::CancelAllQuestions() {
    static_cast<FXQuorvelApp*>(getApp())->addChoreLocked(this, ID_CANCEL_ALL_QUESTIONS, nullptr, 0, false);
}

long FXQMessenger::onCancelQuestion(FXObject*, FXSelector, void* data) {
    const auto key = static_cast<std::int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)));
    auto found = openBoxes.find(key);
    // Ends the modal run with 0 and leaves deleting the box to runQuestion. A key with no open box
    // is ignored, as the question may have been answered meanwhile.
    if (found != openBoxes.end() && found->second) getApp()->stopModal(found->second, 0);
    return 1;
}

long FXQMessenger::onCancelAllQuestions(FXObject*, FXSelector, void*) {
    // The loop only stops the runs. Entries are erased by runQuestion after its execute returns,
    // so the map does not change under the iteration.
    for (auto& [key, box] : openBoxes)
        if (box) getApp()->stopModal(box, 0);
    return 1;
}
