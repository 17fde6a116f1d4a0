// What the programs print about the outside world: report text on standard
// output, messages on standard error, names and arguments made safe to
// print, and the check of both streams at the end of a run.  Every text is
// written as plain text, never used as a format.
#pragma once

#include <cstdint>

#include "valuefile.h"

// Opens /dev/null on a descriptor 0, 1 or 2 that is closed, so that no file
// opened later can take its number and receive report text (a closed
// standard output or error counts as one that cannot be written).  Ignores
// SIGPIPE and SIGXFSZ, so that a reader that left or a file-size limit
// makes a write fail instead of ending the run before its files are done.
void startConsole();

// Report text on standard output, buffered as stdio would buffer it.  A
// stream that would block is waited for.  Once standard output has failed
// nothing more is printed to it.
void say(const char *text);
void sayDecimal(int64_t value);
// A name or argument: printable ASCII and valid UTF-8 characters print as
// they are.  Every other byte (the controls 0x01 to 0x1F and 0x7F, the
// UTF-8 encodings of the C1 controls U+0080 to U+009F, any byte that is
// not part of a valid UTF-8 sequence) is shown as a backslash and three
// octal digits, a backslash as two backslashes.  No name can start a line
// or talk to a terminal, and any two names still print differently.
void sayName(const char *name);
// before, then name as sayName prints it, then after.
void sayNamed(const char *before, const char *name, const char *after);

// A message on standard error, after standard output is flushed so that
// the two keep their order in a shared file or pipe: before, then the name
// made safe, then after.
void warn(const char *text);
void warnName(const char *before, const char *name, const char *after);

// "\nFile NAME can not be written", and where the file could not be
// emptied either, that it holds part of a value, so that nobody trusts it.
void warnNotWritten(const char *name, ValueWrite result);

// Locks the working directory for the run (lockWorkingDirectory).  False,
// after saying so, when another run holds it or the caller holds it
// shared.
bool claimWorkingDirectory();

// Ends the run's printing and closes standard output, since some file
// systems report a failed write only then.  A failed standard output or
// error is a failed run: when a reader left (EPIPE) the program ends by
// SIGPIPE, as a program in a pipeline usually does; any other failure is
// reported and gives status 1.  Otherwise status is returned as it is.
int finishConsole(int status);
