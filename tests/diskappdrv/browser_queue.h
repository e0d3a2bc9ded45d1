#pragma once
// diskappdrv queue: checks items of a disk browser by the numbers list
// gives them and queues their wipes as the wizard does.
#include <cstdint>
#include <string>
#include <vector>

class FXQuorvelApp;
class WAlgorithm;

namespace diskappdrv {

// Checks exactly the numbered items and queues them in the mode; the lines
// are "queued range FIRST COUNT" for each wipe, then the pending operations'
// texts, "operation \"TEXT\"", in log order. False
// with the reason when a number names no item.
bool QueueBrowserItems(FXQuorvelApp* app, WAlgorithm* algorithm, uint32_t mode, const std::vector<uint64_t>& numbers,
                       std::vector<std::string>* lines, std::string* error);

}  // namespace diskappdrv
