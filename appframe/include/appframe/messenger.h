#pragma once
// The messenger of the GUI: the framework's questions become message boxes
// in GUI context, answered by the pressed button; open question boxes are
// withdrawn through chores, so another thread can end a question while its
// asker waits.
#include <cstdint>
#include <map>

#include "runtime/messenger.h"
#include "toolkit/id.h"

class FXQMessageBox;
class FXQuorvelApp;
class FXWindow;

class FXQMessenger : public FXId, public Processor::Messenger {
    FX_OBJECT_CLASS(FXQMessenger)

public:
    // Chore ids.
    enum : uint32_t { ID_CANCEL_QUESTION = 0, ID_CANCEL_ALL_QUESTIONS = 1 };

    explicit FXQMessenger(FXQuorvelApp* app, FXWindow* owner = nullptr);
    ~FXQMessenger() override;

    // Shows the box and answers the framework's button bit, 0 for Escape's
    // missing button mapping or a withdrawn question. Any thread; blocks.
    std::uint32_t Ask(const Processor::MessageRecord& record) override;
    std::uint32_t showMessage(const Processor::MessageRecord& record);
    // Queue chores to the messenger; any thread.
    void CancelQuestion(std::int32_t key) override;
    void CancelAllQuestions() override;

    long onCancelQuestion(FXObject*, FXSelector, void*);
    long onCancelAllQuestions(FXObject*, FXSelector, void*);

    // The box request's type with the offer bit, and its buttons with the
    // default index, for framework flags.
    static std::uint32_t boxFlags(std::uint32_t flags);
    static std::uint32_t boxButtons(std::uint32_t flags);
    // A box answer as the framework's button bit; 0 for anything else.
    static std::uint32_t frameworkAnswer(std::uint32_t answer);

    // The boxes belong to this window; none: the application's window for
    // dialogs.
    FXWindow* owner = nullptr;

protected:
    FXQMessenger() = default;

private:
    struct Question;
    static std::int32_t runQuestion(void* data);

    // Used in GUI context only.
    std::map<std::int32_t, FXQMessageBox*> openBoxes;
};
