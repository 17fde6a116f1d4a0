#include "program.h"

#include <cstring>

#include "console.h"

int runProgram(int argc, char *argv[], const Program *program)
{
    startConsole();
    int status = 0;
    if (argc == 2 && strcmp(argv[1], "--version") == 0)
        outText(program->version);
    else if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0))
        program->help();
    else
        status = program->run(argc, argv);
    return finishConsole(status);
}
