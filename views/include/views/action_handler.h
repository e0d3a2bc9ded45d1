#pragma once
// An object that offers actions on a browser's items: the browser's action
// menu asks it which actions are available, and a chosen menu command
// reaches it as a command whose id is the action number.
#include <cstdint>

#include "toolkit/object.h"

class FXQActionHandler : public FXObject {
    FX_OBJECT_CLASS(FXQActionHandler)

public:
    FXQActionHandler() = default;
    ~FXQActionHandler() override;

    // Runs the action; true when it ran. Nothing here.
    virtual bool performAction(uint32_t action, void* data);
    // Whether the action is offered now. None here.
    virtual bool isActionAvailable(uint32_t action);

    // A command with the action number as id runs performAction.
    long onCmdAction(FXObject* sender, FXSelector selector, void* data);
};
