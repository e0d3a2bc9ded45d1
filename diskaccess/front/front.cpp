/*
 * Carries out commands and answers reads, both given as a numeric code. da_command clears the
 * context's error and the cancel flag, runs the command through da_run_command and may pass the
 * outcome to the command log; da_get_value lets the code's table row choose the reader. Failures
 * stay behind as the context's error.
 */
#include "diskaccess/front.h"

#include "disk/cancel_flag.h"
#include "front/front_codes.h"
#include "front/front_commands.h"
#include "front/front_context.h"
#include "front/front_reads.h"
#include "front/front_selection.h"

da_value da_command(std::uint32_t code, da_value argument) {
    if (code == DA_CANCEL) {
        // Set from any thread: touches the flag and nothing else.
        da_set_cancel(argument != 0);
        return 0;
    }
    da_context& context = da_ctx();
    context.error = DA_OK;
    da_set_cancel(false);
    // In verify mode a command is a comparison: the code is read back and a differing value sets
    // DA_ERR_VERIFY, while nothing is run, recorded or logged. DA_VERIFY_MODE is let through, or
    // the mode could not be switched off here.
    if (context.verify && code != DA_VERIFY_MODE) {
        if (da_get_value(code) != argument)
            context.error = DA_ERR_VERIFY;
        return 0;
    }
    // The command still runs after its value is kept. The recorded flag belongs on the 26 codes
    // from DA_ENTRY_INDEX on; another code would index outside the array.
    if (context.recording && da_code_has(code, da_code_flag::recorded))
        context.recorded[code - DA_ENTRY_INDEX] = {1, argument};
    da_command_outcome r;
    r.code = code;
    r.argument = argument;
    // Failures leave the front as error numbers, never as exceptions: one
    // that escapes a command (memory ran out) fails the command.
    try {
        da_run_command(r);
    } catch (...) {
        context.error = DA_ERR_OPERATION;
        return 0;
    }
    const da_log_append_fn log_append = da_get_log_append();
    // Code and argument come from r because a command may rewrite them, as init_computer does. A
    // logged command returns the log's value instead of r.result.
    if (r.known && !r.no_log && log_append && da_code_is_loggable(r.code) && da_logging_allowed())
        return log_append(r.code, r.argument);
    return r.result;
}

da_value da_get_value(std::uint32_t code) {
    da_context& context = da_ctx();
    // Reading DA_ERROR must not clear the value it is about to return.
    if (code != DA_ERROR)
        context.error = DA_OK;
    const da_code_row& row = da_code(code);
    switch (row.read) {
    case da_code_read::none:
        da_set_error(DA_ERR_UNKNOWN_CODE);
        return 0;
    case da_code_read::computer: {
        da_computer* c = da_current_computer();
        if (!c) {
            da_set_error(DA_ERR_NO_COMPUTER);
            return code == DA_IMAGE_INDEX ? static_cast<da_value>(-1) : 0;
        }
        return da_computer_property(code, c);
    }
    case da_code_read::disk: {
        stddisk* d = da_current_disk();
        if (!d) {
            da_set_error(DA_ERR_NO_DISK);
            return 0;
        }
        return da_disk_property(code, d);
    }
    case da_code_read::context: {
        da_value value = 0;
        da_context_property(code, &value);
        return value;
    }
    // These wait, since a pending or image-job view may answer in their place.
    case da_code_read::selection:
    case da_code_read::holder:
    case da_code_read::edit: break;
    }
    if (context.pending_view || context.image_job_view) {
        // A pending record answers what its copies hold; the rest only the
        // current selection answers.
        if (!(row.flags & da_code_flag::pending)) {
            da_set_error(DA_ERR_UNKNOWN_CODE);
            return 0;
        }
        return da_pending_property(code);
    }
    if (row.read == da_code_read::selection) {
        da_value value = 0;
        da_selection_property(code, &value);
        return value;
    }
    if (row.read == da_code_read::edit)
        return da_edit_property(code);
    return da_holder_property(code);
}
