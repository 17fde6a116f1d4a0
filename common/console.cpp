#include "console.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "valuefile.h"

// The error that ended each stream's printing, or 0.
static int outError;
static int errError;

void startConsole()
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is fd itself.
        open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (fd == 1)
            outError = EBADF;
        if (fd == 2)
            errError = EBADF;
    }
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

// Writes length bytes to stream unless it has failed before; keeps the
// error of a write that fails.
static void put(const char *bytes, size_t length, FILE *stream, int *error)
{
    if (*error == 0 && length > 0 && fwrite(bytes, 1, length, stream) != length)
        *error = errno != 0 ? errno : EIO;
}

// Whether c is printed as an escape: a control byte or the backslash.
static bool escaped(unsigned char c)
{
    return c < 0x20 || c == 0x7f || c == '\\';
}

static void putSafely(const char *name, FILE *stream, int *error)
{
    const char *run = name;
    for (const char *at = name;; at++) {
        unsigned char c = (unsigned char)*at;
        if (!escaped(c))
            continue;
        put(run, (size_t)(at - run), stream, error);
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
        put(escape, length, stream, error);
        run = at + 1;
    }
}

void say(const char *text)
{
    put(text, strlen(text), stdout, &outError);
}

void sayDecimal(int64_t value)
{
    char text[decimalRoom];
    const char *end = decimal(text, value);
    put(text, (size_t)(end - text), stdout, &outError);
}

void sayName(const char *name)
{
    putSafely(name, stdout, &outError);
}

void sayNamed(const char *before, const char *name, const char *after)
{
    // A short name without bytes to escape, the usual case, goes out in
    // one piece with its text around it.
    char line[256];
    size_t beforeLength = strlen(before);
    size_t afterLength = strlen(after);
    size_t at = beforeLength;
    if (beforeLength + afterLength < sizeof line) {
        std::copy_n(before, beforeLength, line);
        for (const char *c = name; at + afterLength < sizeof line; c++) {
            if (*c == '\0') {
                std::copy_n(after, afterLength, line + at);
                put(line, at + afterLength, stdout, &outError);
                return;
            }
            if (escaped((unsigned char)*c))
                break;
            line[at++] = *c;
        }
    }
    say(before);
    sayName(name);
    say(after);
}

static void flushOut()
{
    if (outError == 0 && fflush(stdout) != 0)
        outError = errno != 0 ? errno : EIO;
}

void warn(const char *text)
{
    flushOut();
    put(text, strlen(text), stderr, &errError);
}

void warnName(const char *before, const char *name, const char *after)
{
    flushOut();
    put(before, strlen(before), stderr, &errError);
    putSafely(name, stderr, &errError);
    put(after, strlen(after), stderr, &errError);
}

int finishConsole(int status)
{
    flushOut();
    if (outError == EPIPE || errError == EPIPE) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        signal(SIGPIPE, SIG_DFL);
        sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
        raise(SIGPIPE);
    }
    if (outError != 0 || errError != 0) {
        warn("\nThe standard output can not be written\n");
        return 1;
    }
    return status;
}
