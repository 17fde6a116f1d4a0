#include "console.h"

#include <errno.h>
#include <signal.h>
#include <string.h>

#include <unistd.h>

#include "decimal.h"
#include "escape.h"
#include "writing.h"

// One stream: its descriptor, what waits to be written and the error that
// ended its printing, or 0.  Standard output is buffered as stdio would:
// by lines on a terminal, in blocks elsewhere; standard error is written
// at once.
namespace {
struct Stream {
    int fd;
    bool byLines;
    int error;
    size_t held;
    char buffer[4096];
};
}  // namespace

static Stream out = { 1, false, 0, 0, {} };
static Stream err = { 2, false, 0, 0, {} };

void startConsole(bool outClosed, bool errClosed)
{
    out.error = outClosed ? EBADF : 0;
    err.error = errClosed ? EBADF : 0;
    out.byLines = isatty(1);
}

// Writes all of bytes to stream's descriptor unless it has failed; keeps
// the error of a write that fails.  A stream that would block is waited
// for (writeAll).
static void drain(Stream *stream, const char *bytes, size_t length)
{
    if (stream->error == 0 && length > 0 && writeAll(stream->fd, bytes, length) < length)
        stream->error = errno;
}

static void flush(Stream *stream)
{
    drain(stream, stream->buffer, stream->held);
    stream->held = 0;
}

// Adds bytes to stream, written once its buffer is full, or at a line end
// where it goes by lines.  Once it has failed nothing more is taken.
static void put(Stream *stream, const char *bytes, size_t length)
{
    if (stream->error != 0)
        return;
    if (stream == &err) {
        drain(stream, bytes, length);
        return;
    }
    if (stream->held + length > sizeof stream->buffer) {
        flush(stream);
        if (length >= sizeof stream->buffer) {
            drain(stream, bytes, length);
            return;
        }
    }
    memcpy(stream->buffer + stream->held, bytes, length);
    stream->held += length;
    if (stream->byLines && memchr(bytes, '\n', length) != nullptr)
        flush(stream);
}

// name as escape.h shows it.
static void putName(Stream *stream, const char *name)
{
    char escape[4];
    const char *piece;
    size_t length;
    for (size_t taken; (taken = escapedPiece(name, escape, &piece, &length)) != 0; name += taken)
        put(stream, piece, length);
}

static void putDecimal(Stream *stream, int64_t value)
{
    char text[decimalRoom];
    const char *end = decimal(text, value);
    put(stream, text, (size_t)(end - text));
}

void outText(const char *text)
{
    put(&out, text, strlen(text));
}

void outDecimal(int64_t value)
{
    putDecimal(&out, value);
}

void outName(const char *name)
{
    putName(&out, name);
}

void errText(const char *text)
{
    flush(&out);
    put(&err, text, strlen(text));
}

void errDecimal(int64_t value)
{
    flush(&out);
    putDecimal(&err, value);
}

void errName(const char *name)
{
    flush(&out);
    putName(&err, name);
}

int finishConsole(int status)
{
    flush(&out);
    // Some file systems report a failed write only when the file is closed.
    if (close(out.fd) != 0 && out.error == 0 && errno != EINTR)
        out.error = errno;
    if (out.error == EPIPE || err.error == EPIPE) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        signal(SIGPIPE, SIG_DFL);
        sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
        raise(SIGPIPE);
    }
    // A failed standard error can say nothing of itself.
    if (out.error != 0)
        errText("\nThe standard output can not be written\n");
    return out.error != 0 || err.error != 0 ? 1 : status;
}
