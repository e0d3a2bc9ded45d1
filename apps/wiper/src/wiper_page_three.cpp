/*
 * Puts the algorithm box on the page, then a description item built on the same box and index.
 */
#include "wiper_page_three.h"

#include "appframe/wizard_item.h"
#include "wiper_algorithm_box.h"

void wiper_add_algorithm_items(FXQWizardBaseItem* container, int32_t* algorithm_index, const WContainer* algorithms) {
    auto* box = new WiperAlgorithmBox(algorithms, algorithm_index);
    container->appendItem(box);
    container->appendItem(new WiperAlgorithmDesc(box, algorithm_index));
}
