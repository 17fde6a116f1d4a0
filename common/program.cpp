#include "program.h"

#include <errno.h>
#include <signal.h>
#include <string.h>

#include <fcntl.h>
#include <unistd.h>

#include "console.h"

// Opens /dev/null on a descriptor 0, 1 or 2 that is closed, so that no file
// opened later can take its number and receive report text, and tells the
// console which of its streams were closed (they count as failed).
// Ignores SIGPIPE and SIGXFSZ, so that a reader that left or a file-size
// limit makes a write fail instead of ending the run before its files are
// done.
static void startProcess()
{
    bool closed[3] = {};
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is fd itself.
        open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        closed[fd] = true;
    }
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    startConsole(closed[1], closed[2]);
}

int runProgram(int argc, char *argv[], const Program *program)
{
    startProcess();
    int status = 0;
    if (argc == 2 && strcmp(argv[1], "--version") == 0)
        outText(program->version);
    else if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0))
        program->help();
    else
        status = program->run(argc, argv) == stepDone ? 0 : 1;
    return finishConsole(status);
}
