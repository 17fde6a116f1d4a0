// The run's two streams: report text on standard output, buffered as
// stdio would buffer it, and messages on standard error, written at once;
// and the run's verdict on them at its end.  Every text is written as
// plain text, never used as a format; names go through the escaping of
// escape.h.
#pragma once

#include <cstdint>

// Opens /dev/null on a descriptor 0, 1 or 2 that is closed, so that no file
// opened later can take its number and receive report text (a closed
// standard output or error counts as one that cannot be written).  Ignores
// SIGPIPE and SIGXFSZ, so that a reader that left or a file-size limit
// makes a write fail instead of ending the run before its files are done.
void startConsole();

// Standard output: text, a number in decimal, a name as escape.h shows it.
// A stream that would block is waited for; once standard output has
// failed nothing more is printed to it.
void outText(const char *text);
void outDecimal(int64_t value);
void outName(const char *name);

// Standard error, the same, after standard output is flushed, so that the
// two keep their order in a shared file or pipe.
void errText(const char *text);
void errDecimal(int64_t value);
void errName(const char *name);

// Ends the run's printing and closes standard output, since some file
// systems report a failed write only then.  A failed standard output or
// error is a failed run: when a reader left (EPIPE) the program ends by
// SIGPIPE, as a program in a pipeline usually does; any other failure is
// reported and gives status 1.  Otherwise status is returned as it is.
int finishConsole(int status);
