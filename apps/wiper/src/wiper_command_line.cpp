/*
 * Scans the arguments for a usage request, prints the usage text and puts into words the first
 * objection to the command line. No state is kept between calls, and argument 0, the program's own
 * name, is passed over. Checking runs in two stages: the toolkit first judges its own options and
 * their values, then a loop rejects whatever neither the toolkit nor the help flags account for.
 * An empty string as the result means that nothing was objected to.
 */
#include "wiper_command_line.h"

#include <cstring>
#include <string>

#include "toolkit/app_options.h"

bool WiperWantsUsage(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    }
    return false;
}

const char* WiperUsageLine() { return "usage: wiper [-h | --help] [-tracelevel LEVEL] [-maxcolors COUNT]"; }

// Only the usage line passes through a format string; the long text goes out by fputs, so a
// percent sign added to it would print as it stands.
void WiperPrintUsage(std::FILE* out) {
    std::fprintf(out, "%s\n\n", WiperUsageLine());
    std::fputs(
        "Wipes disks and partitions for good: a wizard shows every disk it finds,\n"
        "overwrites what you check with the chosen algorithm, pass by pass, reads\n"
        "the verify passes back and reports every error. Run it as root on a Linux\n"
        "text console with a framebuffer; the mouse works when gpm runs.\n"
        "\n"
        "Options:\n"
        "  -h, --help          this text\n"
        "  -tracelevel LEVEL   the toolkit's trace messages above LEVEL on standard error\n"
        "  -maxcolors COUNT    at most COUNT colours in the toolkit's colour map (2 or more)\n"
        "\n"
        "Environment:\n"
        "  WIPER_DISKS       comma-separated block devices or image files: the only\n"
        "                    disks it finds (unset: every disk of the machine)\n"
        "  FRAMEBUFFER       framebuffer device to use instead of /dev/fb0\n"
        "  WIPER_SCREEN      mem:WIDTHxHEIGHTxBPP draws in memory instead (tests)\n"
        "  WIPER_EVENTS      an events file replayed into the run (needs WIPER_DISKS)\n"
        "  WIPER_GPM_DIR     folder of gpm's gpmctl and gpmdata (default /dev)\n"
        "  WIPER_FLOPPY, WIPER_CDROM_DIR, WIPER_MOUNT_BASE\n"
        "                    floppy units, CD-ROM drives, where media are mounted\n"
        "  WIPER_NET_HELPER, WIPER_DHCP_SOCKET, WIPER_RESOLV_CONF, WIPER_PID_DIR,\n"
        "  WIPER_NET_DEV     the network program and the DHCP handler's files\n"
        "\n"
        "Settings are kept in the file beside the program (its path plus \".ini\"),\n"
        "or in the file WIPER_SETTINGS names.\n"
        "\n"
        "Exit status: 0 the wipes were done, or the wizard was left before anything\n"
        "was written; 1 it could not start (no screen, bad options); 2 a scripted\n"
        "run was refused; 3 a wipe failed, a chosen disk was in use, or a checked\n"
        "object was left out; 4 a wipe was cancelled after it began writing; 5\n"
        "sector errors were ignored.\n",
        out);
}

std::string WiperBadArgument(int argc, char** argv) {
    // The toolkit's options judged here by the toolkit's own reading: its
    // init would end the process with the application half made.
    const FXAppOptions toolkit = CheckAppOptions(argc, argv);
    // Every problem but kNone returns here, so the loop below runs only over toolkit options that
    // already passed.
    switch (toolkit.problem) {
        case FXAppOptionProblem::kNone: break;
        case FXAppOptionProblem::kMissingValue: return toolkit.option + " needs a value";
        case FXAppOptionProblem::kBadTraceLevel:
            return toolkit.option + " needs a number from 0 to " + std::to_string(kFXHighestTraceLevel) + ", not \"" +
                   toolkit.value + "\"";
        case FXAppOptionProblem::kBadMaxColors:
            return toolkit.option + " needs a number of colours of 2 or more, not \"" + toolkit.value + "\"";
    }
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") continue;
        // The value must be stepped over along with its option: in "-maxcolors 16" the 16 would
        // otherwise come back as an unexpected argument.
        if (IsAppOption(argv[i])) {
            ++i;  // its value
            continue;
        }
        // An empty argument has no first character to test and is reported as unexpected, while a
        // lone "-" counts as an unknown option.
        if (!argument.empty() && argument[0] == '-') return "unknown option \"" + argument + "\"";
        return "unexpected argument \"" + argument + "\"";
    }
    return {};
}
