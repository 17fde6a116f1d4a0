// A program's life, the same for the three: the process and the console
// started, what the command line asks answered (the version, or the help
// for --help or -h, each only as the one argument), else the run; the
// streams finished in one place, whatever the run's end.
//
// What every run promises, and the file that keeps each promise:
// - a closed descriptor 0-2 never receives a file; SIGPIPE and SIGXFSZ
//   never end a run before its files are done (program)
// - one run at a time in a directory; a caller's own lock covers its
//   runs, a shared one keeps them out (lock, inherited)
// - a result file ends up holding one run's whole value (lock, valuefile)
// - the run's own OUTPUT is never read back under a name its count did
//   not see: it is known by what it is (PrefixTallyReport)
// - an input is looked at once opened, whatever its listing said; a FIFO
//   without a writer or a terminal is never waited for or read (valuefile)
// - a pipe or FIFO the run inherited is never read or written (inherited)
// - a lease is waited out by the kernel, as a blocking open of the very
//   file waits (opening)
// - a value not written whole leaves its file empty, never a wrong number;
//   after a failed close only the run's own file is emptied (valuefile)
// - a slow reader is waited for without spinning; a write that moves
//   nothing is a failure (writing)
// - the clean-up lists again while removals shift the listing, up to a
//   bound (spawnValues)
// - a failed standard output is a failed run (console); a name cannot
//   forge a line or send control bytes (escape)
#pragma once

// How a step of a run ended: done; failed, the run going on with what is
// left; or stopped, where nothing further can be done.  A run's verdict
// is the worst of its steps', and status 0 only where all were done.
enum Verdict : unsigned char { stepDone, stepFailed, stepStopped };

inline Verdict worse(Verdict one, Verdict another)
{
    return one > another ? one : another;
}

struct Program {
    const char *version;                        // the --version line
    void (*help)();                             // prints what --help shows
    Verdict (*run)(int argc, char *argv[]);     // the run's steps
};

// Returns the exit status for main.
int runProgram(int argc, char *argv[], const Program *program);
