/*
 * Routes command messages with ids 1 to 0xFFFF to performAction, passing the id and the message
 * data; the base performs nothing and offers no action, so a subclass supplies both answers.
 */
#include "views/action_handler.h"

#include <iterator>

#include "toolkit/message_types.h"

namespace {

constexpr uint32_t kLastActionId = 0xFFFF;

const FXMapEntry FXQActionHandlerMap[] = {
    fxMapRange(SEL_COMMAND, 1, kLastActionId, &FXQActionHandler::onCmdAction),
};

}  // namespace

FX_CLASS_RECORD(FXQActionHandler, FXObject, FXQActionHandlerMap, std::size(FXQActionHandlerMap))

FXQActionHandler::~FXQActionHandler() = default;

bool FXQActionHandler::performAction(uint32_t, void*) { return false; }

bool FXQActionHandler::isActionAvailable(uint32_t) { return false; }

long FXQActionHandler::onCmdAction(FXObject*, FXSelector selector, void* data) {
    return performAction(fxselid(selector), data) ? 1 : 0;
}
