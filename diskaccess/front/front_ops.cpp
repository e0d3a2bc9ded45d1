// Image computers: opening one from a client's image object (code 53). The
// image job of an image computer (code 3) is not built: it reports that the
// front cannot do it, so a client never takes it for done.
#include "front/front_ops.h"
#include "disk/cancel_flag.h"
#include "front/front_context.h"
#include "front/front_selection.h"
#include "front/image_computer.h"

#include <memory>

void da_image_command(da_command_outcome& r) {
    if (r.code != DA_OPEN_IMAGE_COMPUTER || !r.argument) {
        da_set_error(DA_ERR_NO_COMPUTER);
        return;
    }
    // The image object is the computer's from now on; its partitions share
    // the front's cancel flag.
    std::unique_ptr<da_image_object> image(reinterpret_cast<da_image_object*>(r.argument));
    auto* c = new archive_computer(std::move(image), da_cancel_requested);
    da_select_computer(c);
    r.code = DA_COMPUTER;
    r.argument = c->id;
}
