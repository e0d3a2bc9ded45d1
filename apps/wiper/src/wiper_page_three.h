#pragma once
// The items of the algorithm page: the choice among the algorithm file's
// algorithms, the custom one and one loaded from a file, with the
// description of the chosen entry.
#include <cstdint>

class FXQWizardBaseItem;
class WContainer;

void wiper_add_algorithm_items(FXQWizardBaseItem* container, int32_t* algorithm_index, const WContainer* algorithms);
