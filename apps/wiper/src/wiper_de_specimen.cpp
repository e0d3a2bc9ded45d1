/*
 * Builds the editor's capability object on the first call and shares it afterwards.
 */
#include "wiper_de_specimen.h"

wiper_de_specimen* wiper_editor_specimen() {
    static wiper_de_specimen specimen;
    return &specimen;
}
