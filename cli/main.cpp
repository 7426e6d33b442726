// quillane-calc: the calculations of the window and the design subcommands
// from the command line (cli/program.cpp), with the decimal separator of the
// user's regional settings.

#include "cli/command.h"
#include "cli/program.h"
#include "regional/decimalseparator.h"

#include <cstring>
#include <string>

int main(int argc, char **argv) {
    const int status = cli::run({argv + 1, argv + argc}, quillane::systemDecimalSeparator());
    // Output lost to a full disk or a closed stdout is a failure, never a
    // silent success for the script that reads it.
    if (const int error = cli::flushOutput()) {
        cli::put(stderr, std::string("quillane-calc: the output could not be written (") +
                             std::strerror(error) + ")\n");
        return status == cli::kDone ? cli::kBadInput : status;
    }
    return status;
}
