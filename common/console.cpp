#include "console.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "valuefile.h"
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

void startConsole()
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is fd itself.
        open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (fd == 1)
            out.error = EBADF;
        if (fd == 2)
            err.error = EBADF;
    }
    out.byLines = isatty(1);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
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
    std::copy_n(bytes, length, stream->buffer + stream->held);
    stream->held += length;
    if (stream->byLines && memchr(bytes, '\n', length) != nullptr)
        flush(stream);
}

// The length of the valid UTF-8 sequence at text that encodes a character
// from U+00A0 on, or 0.  Overlong forms, surrogates, code points past
// U+10FFFF and the C1 controls (U+0080 to U+009F, which a terminal obeys)
// are not taken.
static size_t printableSequence(const char *text)
{
    unsigned char lead = (unsigned char)text[0];
    size_t length;
    unsigned char low = 0x80;   // the range of the second byte
    unsigned char high = 0xbf;
    if (lead == 0xc2) {
        length = 2;
        low = 0xa0;
    } else if (lead >= 0xc3 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    unsigned char second = (unsigned char)text[1];
    if (second < low || second > high)
        return 0;
    for (size_t i = 2; i < length; i++) {
        unsigned char next = (unsigned char)text[i];
        if (next < 0x80 || next > 0xbf)
            return 0;
    }
    return length;
}

// How many bytes at text print as they are: printable ASCII but the
// backslash, and whole printable UTF-8 characters.  0 when the first byte
// must be escaped, or is the end.
static size_t plainRun(const char *text)
{
    const char *at = text;
    for (;;) {
        unsigned char c = (unsigned char)*at;
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            at++;
            continue;
        }
        size_t length = c >= 0x80 ? printableSequence(at) : 0;
        if (length == 0)
            return (size_t)(at - text);
        at += length;
    }
}

// name made safe: every byte that could start a line or talk to a
// terminal, or is not part of a printable character, as a backslash and
// three octal digits; a backslash as two.
static void putSafely(Stream *stream, const char *name)
{
    for (;;) {
        size_t run = plainRun(name);
        put(stream, name, run);
        name += run;
        unsigned char c = (unsigned char)*name;
        if (c == 0)
            return;
        char escape[4] = { '\\', '\\' };
        size_t length = 2;
        if (c != '\\') {
            escape[1] = (char)('0' + (c >> 6));
            escape[2] = (char)('0' + ((c >> 3) & 7));
            escape[3] = (char)('0' + (c & 7));
            length = 4;
        }
        put(stream, escape, length);
        name++;
    }
}

void say(const char *text)
{
    put(&out, text, strlen(text));
}

void sayDecimal(int64_t value)
{
    char text[decimalRoom];
    const char *end = decimal(text, value);
    put(&out, text, (size_t)(end - text));
}

void sayName(const char *name)
{
    putSafely(&out, name);
}

void sayNamed(const char *before, const char *name, const char *after)
{
    say(before);
    sayName(name);
    say(after);
}

void warn(const char *text)
{
    flush(&out);
    put(&err, text, strlen(text));
}

void warnName(const char *before, const char *name, const char *after)
{
    flush(&out);
    put(&err, before, strlen(before));
    putSafely(&err, name);
    put(&err, after, strlen(after));
}

void warnNotWritten(const char *name, ValueWrite result)
{
    warnName("\nFile ", name, result == valueLeftInPart ? " can not be written and holds part of a value"
                                                          : " can not be written");
}

bool claimWorkingDirectory()
{
    switch (lockWorkingDirectory()) {
    case directoryLocked:
        return true;
    case directoryInUse:
        warn("\nThe working directory is in use by another run\n");
        return false;
    case directorySharedByCaller:
        warn("\nThe working directory is locked shared by the caller: a run needs it alone\n");
        return false;
    }
    return false;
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
    if (out.error != 0 || err.error != 0) {
        warn("\nThe standard output can not be written\n");
        return 1;
    }
    return status;
}
