// The run's two streams: report text on standard output, buffered as
// stdio would buffer it, and messages on standard error, written at once;
// and the run's verdict on them at its end.  Every text is written as
// plain text, never used as a format; names go through the escaping of
// escape.h.
#pragma once

#include <stdint.h>

// Starts the two streams; a stream whose descriptor was closed at the
// start (and now holds /dev/null) counts as failed.
void startConsole(bool outClosed, bool errClosed);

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
// SIGPIPE, as a program in a pipeline usually does; otherwise the status
// is 1, and a failed standard output is said on standard error.
// Without a failure, status is returned as it is.
int finishConsole(int status);
