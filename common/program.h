// A program's life, the same for the three: the console started, what the
// command line asks answered (its version, or its help for --help or -h,
// each as the only argument, decided before any other argument is read;
// else the run), and
// the streams finished in one place, whatever the run's end.
#pragma once

struct Program {
    const char *version;                    // the --version line
    void (*help)();                         // prints what --help shows
    int (*run)(int argc, char *argv[]);     // the run's steps; its exit status
};

// Returns the exit status for main.
int runProgram(int argc, char *argv[], const Program *program);
