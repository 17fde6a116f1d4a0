#include "harness.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace harness {

const char *const spawnValues = SPAWNVALUES_PATH;
const char *const prefixTallyReport = PREFIXTALLYREPORT_PATH;
const char *const pairCalc = PAIRCALC_PATH;

Entry file(std::string name, std::string bytes) { return {Kind::File, std::move(name), std::move(bytes)}; }
Entry dir(std::string name) { return {Kind::Dir, std::move(name), {}}; }
Entry softlink(std::string name, std::string target) { return {Kind::Symlink, std::move(name), std::move(target)}; }
Entry namedPipe(std::string name) { return {Kind::Fifo, std::move(name), {}}; }

std::vector<uint64_t> testSeeds(std::vector<uint64_t> fixed)
{
    const char *chosen = std::getenv("VALUEFILES_SEED");
    if (chosen != nullptr && std::string(chosen) == "fixed")
        return fixed;
    if (chosen != nullptr)
        return {std::strtoull(chosen, nullptr, 10)};
    uint64_t fresh = std::random_device{}();
    std::printf("fresh seed %llu (VALUEFILES_SEED=%llu replays it)\n", static_cast<unsigned long long>(fresh),
                static_cast<unsigned long long>(fresh));
    fixed.push_back(fresh);
    return fixed;
}

std::string blanks(int count) { return std::string(static_cast<size_t>(count), ' '); }

namespace {

[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

void writeAll(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0)
            fail("write");
        done += static_cast<size_t>(n);
    }
}

int removeOne(const char *path, const struct stat *, int, struct FTW *)
{
    return ::remove(path);
}

// Closes descriptors first to last, for the child.
void closeRange(unsigned first, unsigned last)
{
    if (first > last)
        return;
    if (::close_range(first, last, 0) != 0)
        for (unsigned fd = first; fd <= last && fd < 1024; fd++)
            ::close(static_cast<int>(fd));
}

// Points fd at where stream says, for the child; pipe is the test's pipe.
void redirect(int fd, Stream stream, int pipe, int errPipe)
{
    int target = -1;
    switch (stream) {
    case Stream::Captured: ::dup2(pipe, fd); return;
    case Stream::IntoErr: ::dup2(errPipe, fd); return;
    case Stream::Closed: ::close(fd); return;
    case Stream::SlowReader:
    case Stream::SlowSocket:
    case Stream::SlowTerminal:
    case Stream::File: ::dup2(pipe, fd); return;
    case Stream::Full: target = ::open("/dev/full", O_WRONLY); break;
    case Stream::ReaderGone: {
        int ends[2];
        if (::pipe(ends) != 0)
            ::_exit(126);
        ::close(ends[0]);
        target = ends[1];
        break;
    }
    }
    if (target >= 0) {
        ::dup2(target, fd);
        ::close(target);
    }
}

// Whether process pid sleeps in poll, as the kernel tells.
// Writes text to the file at path; false when it cannot.  For a child:
// system calls alone.
bool writeFile(const char *path, const char *text)
{
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t length = std::strlen(text);
    bool written = ::write(fd, text, length) == static_cast<ssize_t>(length);
    ::close(fd);
    return written;
}

// "N N 1": id N is itself in a user namespace.  For a child: no
// allocation.
void selfMapping(char *out, unsigned long id)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + id % 10);
        id /= 10;
    } while (id != 0);
    for (int pass = 0; pass < 2; pass++) {
        for (int i = n - 1; i >= 0; i--)
            *out++ = digits[i];
        *out++ = ' ';
    }
    *out++ = '1';
    *out = '\0';
}

// Gives this process an empty /proc of its own, in a mount namespace of
// its own: as root at once; as an ordinary user inside a user namespace of
// its own, where it keeps its ids.  False when it cannot.
bool hideProc()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        char uidMap[64], gidMap[64];
        selfMapping(uidMap, ::getuid());
        selfMapping(gidMap, ::getgid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeFile("/proc/self/setgroups", "deny") ||
            !writeFile("/proc/self/uid_map", uidMap) || !writeFile("/proc/self/gid_map", gidMap))
            return false;
    }
    // Private first, so that the empty /proc stays in this namespace.
    return ::mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

// Makes this process wait for a child that is process 1 of a PID
// namespace of its own, with a /proc of that namespace, and return as the
// child does: its exit status, or 128 + the signal that ended it.  Takes
// root.  The child dies with this process.  For a child: no allocation.
bool enterOwnPidNamespace()
{
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0)
        return false;
    pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid > 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0)
            if (errno != EINTR)
                ::_exit(126);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    // Private first, so that the namespace's /proc stays in it.
    return ::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 &&
           ::mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0;
}

// Whether a child can be set up by setUp; it exits 0 when it was.
bool setsUpInAChild(bool (*setUp)())
{
    pid_t pid = ::fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0)
        ::_exit(setUp() ? 0 : 1);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            fail("waitpid");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool waitsInPoll(pid_t pid)
{
    std::string at = "/proc/" + std::to_string(pid) + "/wchan";
    int fd = ::open(at.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char where[128] = {};
    ssize_t n = ::read(fd, where, sizeof where - 1);
    ::close(fd);
    return n > 0 && std::strstr(where, "poll") != nullptr;
}

}  // namespace

std::string flockFilterMissing()
{
    static const std::string why = [] {
        pid_t pid = ::fork();
        if (pid < 0)
            fail("fork");
        if (pid == 0) {
            ::execl(NOFLOCK_PATH, NOFLOCK_PATH, "--check", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0)
            if (errno != EINTR)
                fail("waitpid");
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::string()
                                                              : std::string("no seccomp filter can be set here");
    }();
    return why;
}

// Whether the programs, built as this harness is, carry a sanitizer's
// run-time library, which cannot work without /proc.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

std::string procHidingMissing()
{
    if (kSanitized)
        return "the sanitizers' run-time library needs /proc";
    static const std::string why =
        setsUpInAChild([] { return hideProc() && ::opendir("/proc/self/fd") == nullptr; })
            ? ""
            : "no empty /proc can be mounted for a child here (that takes root, or a user namespace, which this kernel does not give this user)";
    return why;
}

std::string pidNamespaceMissing()
{
    static const std::string why =
        setsUpInAChild([] { return enterOwnPidNamespace() && ::getpid() == 1 && ::opendir("/proc/self/fd") != nullptr; })
            ? ""
            : "no PID namespace with a /proc of its own can be made for a child here (that takes root)";
    return why;
}

Sandbox::Sandbox()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/valuefiles.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        fail("mkdtemp");
    path_ = pattern;
}

Sandbox::Sandbox(std::initializer_list<Entry> entries) : Sandbox(std::vector<Entry>(entries)) {}

Sandbox::Sandbox(const std::vector<Entry> &entries) : Sandbox() { put(entries); }

Sandbox::~Sandbox()
{
    nftw(path_.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

void Sandbox::put(const Entry &entry) const
{
    std::string at = path_ + "/" + entry.name;
    switch (entry.kind) {
    case Kind::File: {
        int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            fail("open " + at);
        writeAll(fd, entry.data);
        ::close(fd);
        break;
    }
    case Kind::Dir:
        if (::mkdir(at.c_str(), 0755) != 0)
            fail("mkdir " + at);
        break;
    case Kind::Symlink:
        if (::symlink(entry.data.c_str(), at.c_str()) != 0)
            fail("symlink " + at);
        break;
    case Kind::Fifo:
        if (::mkfifo(at.c_str(), 0644) != 0)
            fail("mkfifo " + at);
        break;
    }
}

void Sandbox::put(std::initializer_list<Entry> entries) const { put(std::vector<Entry>(entries)); }

void Sandbox::put(const std::vector<Entry> &entries) const
{
    for (const Entry &entry : entries)
        put(entry);
}

void Sandbox::remove(const std::string &name) const
{
    std::string at = path_ + "/" + name;
    nftw(at.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

bool Sandbox::exists(const std::string &name) const
{
    struct stat st;
    return ::lstat((path_ + "/" + name).c_str(), &st) == 0;
}

std::string Sandbox::read(const std::string &name) const
{
    std::string at = path_ + "/" + name;
    int fd = ::open(at.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        fail("open " + at);
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return bytes;
}

Listing Sandbox::listing(const std::string &inside) const
{
    Listing result;
    const std::string where = inside.empty() ? path_ : path_ + "/" + inside;
    const std::string prefix = inside.empty() ? "" : inside + "/";
    DIR *stream = ::opendir(where.c_str());
    if (stream == nullptr)
        fail("opendir " + where);
    while (const struct dirent *entry = ::readdir(stream)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string at = where;
        at += "/";
        at += name;
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno == ENOENT)
                continue;  // listed, but gone
            fail("lstat " + at);
        }
        if (S_ISREG(st.st_mode)) {
            result[name] = read(prefix + name);
        } else if (S_ISDIR(st.st_mode)) {
            result[name] = "<dir>";
        } else if (S_ISFIFO(st.st_mode)) {
            result[name] = "<fifo>";
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            ssize_t n = ::readlink(at.c_str(), target, sizeof target);
            result[name] = "-> " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
        } else {
            result[name] = "<other>";
        }
    }
    ::closedir(stream);
    return result;
}

namespace {

// What a run sets up for its child, and the test's ends of it.
struct Launch {
    std::string workDir;
    std::string program;
    std::vector<char *> argv;
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    int inPipe[2] = {-1, -1};
    int outTarget = -1;  // the child's standard output
    int slowEnd = -1;    // a slow reader's copy of that, to see it full
    int fifo = -1;       // InheritedOptions::fifo
    int full = -1;       // StreamOptions::fullFifo, and how much the test put in it
    size_t filled = 0;
    // What the child inherits beyond its standard streams: pairs of the
    // test's descriptor and the number the child gets it as, in order.
    std::vector<std::pair<int, int>> inherits;
    pid_t pid = -1;
};

// The child's standard output: a pipe to the test, which a slow reader
// makes non-blocking on the child's side (one page long, or a socket or a
// terminal instead), or a file of the sandbox.
void prepareStandardOutput(Launch *l, const Options &options, const std::string &path)
{
    if (::pipe2(l->outPipe, O_CLOEXEC) != 0 || ::pipe2(l->errPipe, O_CLOEXEC) != 0)
        fail("pipe");
    if (options.streams.stdoutTo == Stream::SlowSocket) {
        int ends[2];
        int small = 4096;
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0 ||
            ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small) != 0 ||
            ::setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small) != 0)
            fail("slow socket");
        ::close(l->outPipe[0]);
        ::close(l->outPipe[1]);
        l->outPipe[0] = ends[0];
        l->outPipe[1] = ends[1];
    }
    if (options.streams.stdoutTo == Stream::SlowTerminal) {
        int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        const char *name = master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ? nullptr : ::ptsname(master);
        int slave = name == nullptr ? -1 : ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        struct termios raw;
        if (slave < 0 || ::tcgetattr(slave, &raw) != 0)
            fail("slow terminal");
        ::cfmakeraw(&raw);
        if (::tcsetattr(slave, TCSANOW, &raw) != 0)
            fail("slow terminal");
        ::close(l->outPipe[0]);
        ::close(l->outPipe[1]);
        l->outPipe[0] = master;
        l->outPipe[1] = slave;
    }
    if (options.streams.stdoutTo == Stream::SlowReader || options.streams.stdoutTo == Stream::SlowSocket ||
        options.streams.stdoutTo == Stream::SlowTerminal) {
        if (::fcntl(l->outPipe[1], F_SETFL, O_NONBLOCK) != 0 ||
            (options.streams.stdoutTo == Stream::SlowReader && ::fcntl(l->outPipe[0], F_SETPIPE_SZ, 4096) < 0))
            fail("slow reader");
        l->slowEnd = ::fcntl(l->outPipe[1], F_DUPFD_CLOEXEC, 0);
        if (l->slowEnd < 0)
            fail("slow reader");
    }
    l->outTarget = l->outPipe[1];
    if (options.streams.stdoutTo == Stream::File) {
        l->outTarget = ::open((path + "/" + options.streams.stdoutFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (l->outTarget < 0)
            fail("open " + options.streams.stdoutFile);
    }
}

// Standard input, the FIFOs the test holds, and what else the child
// inherits.
void prepareInputs(Launch *l, const Options &options, const std::string &path)
{
    if (!options.streams.input.empty()) {
        if (::pipe2(l->inPipe, O_CLOEXEC) != 0)
            fail("pipe");
        writeAll(l->inPipe[1], options.streams.input);
        ::close(l->inPipe[1]);
    }
    if (!options.inherited.fifo.empty()) {
        l->fifo = ::open((path + "/" + options.inherited.fifo).c_str(), O_RDWR | O_CLOEXEC);
        if (l->fifo < 0)
            fail("open " + options.inherited.fifo);
    }
    // A full FIFO: the test holds it open as its reader and fills it.
    if (!options.streams.fullFifo.empty()) {
        l->full = ::open((path + "/" + options.streams.fullFifo).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (l->full < 0)
            fail("open " + options.streams.fullFifo);
        static const char filler[4096] = {};
        for (ssize_t n; (n = ::write(l->full, filler, sizeof filler)) > 0;)
            l->filled += static_cast<size_t>(n);
    }
    for (int i = 0; i < options.inherited.pipes; i++) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            fail("pipe");
        ::close(ends[0]);
        l->inherits.emplace_back(ends[1], 3 + i);
    }
    int given = l->fifo >= 0 ? l->fifo : options.inherited.descriptor;
    if (given >= 0)
        l->inherits.emplace_back(given, options.inherited.as);
    if (options.inherited.also >= 0)
        l->inherits.emplace_back(options.inherited.also, options.inherited.as + 1);
}

// The child: its directory, streams, descriptors, signals, umask and
// limits, then the program.  Only async-signal-safe calls.
[[noreturn]] void becomeProgram(Launch *l, const Options &options)
{
    if (::chdir(l->workDir.c_str()) != 0)
        ::_exit(126);
    if (options.child.removeWorkingDir && ::rmdir(l->workDir.c_str()) != 0)
        ::_exit(126);
    redirect(1, options.streams.stdoutTo, l->outTarget, l->errPipe[1]);
    redirect(2, options.streams.stderrTo, l->errPipe[1], l->errPipe[1]);
    if (l->inPipe[0] >= 0)
        ::dup2(l->inPipe[0], 0);
    else
        ::close(0);
    // Out of the way of every number they are given as first, then each at
    // its number.
    for (auto &[from, as] : l->inherits)
        from = ::fcntl(from, F_DUPFD_CLOEXEC, 512);
    for (const auto &[from, as] : l->inherits)
        ::dup2(from, as);
    // Nothing else that the test inherited reaches the program.
    unsigned next = 3;
    for (const auto &[from, as] : l->inherits) {
        if (static_cast<unsigned>(as) > next)
            closeRange(next, static_cast<unsigned>(as) - 1);
        next = std::max(next, static_cast<unsigned>(as) + 1);
    }
    closeRange(next, ~0u);
    if (options.streams.blockSigpipe) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        ::sigprocmask(SIG_BLOCK, &pipe, nullptr);
    }
    ::umask(static_cast<mode_t>(options.child.umask));
    // SIGXFSZ keeps its default action: the programs must not die of it.
    if (options.limits.fileSize >= 0) {
        struct rlimit limit = {static_cast<rlim_t>(options.limits.fileSize), static_cast<rlim_t>(options.limits.fileSize)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.limits.openFiles >= 0) {
        struct rlimit limit = {static_cast<rlim_t>(options.limits.openFiles), static_cast<rlim_t>(options.limits.openFiles)};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (options.child.withoutProc && !hideProc())
        ::_exit(126);
    if (options.child.ownPidNamespace && !enterOwnPidNamespace())
        ::_exit(126);
    ::execv(l->argv[0], l->argv.data());
    ::_exit(127);
}

// The test's copies of what only the child needs.
void closeChildEnds(Launch *l, const Options &options)
{
    ::close(l->outPipe[1]);
    ::close(l->errPipe[1]);
    if (l->outTarget != l->outPipe[1])
        ::close(l->outTarget);
    if (l->fifo >= 0)
        ::close(l->fifo);
    for (int i = 0; i < options.inherited.pipes; i++)
        ::close(l->inherits[static_cast<size_t>(i)].first);
}

// A slow reader lets the child fill the pipe and wait for room in it (or
// end) before reading, so that its next write would block: the pipe is
// full once its write end is not writable, and the child waits in poll.
// (A terminal whose buffers are full may still poll as writable to others
// while its writer sleeps: there the sleep in poll alone tells.)  Ten
// seconds at the most.  Then a full FIFO is drained.
void waitForTheChildToWait(Launch *l, const Options &options)
{
    int waitedOn = l->slowEnd >= 0 ? l->slowEnd : l->full;
    bool pollsFull = options.streams.stdoutTo != Stream::SlowTerminal;
    for (int tries = 0; waitedOn >= 0 && tries < 1000; tries++) {
        struct pollfd room = {waitedOn, POLLOUT, 0};
        siginfo_t ended = {};
        if (::waitid(P_PID, static_cast<id_t>(l->pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            ended.si_pid != 0 || ((!pollsFull || ::poll(&room, 1, 0) == 0) && waitsInPoll(l->pid)))
            break;
        struct timespec tick = {0, 10000000L};
        ::nanosleep(&tick, nullptr);
    }
    for (char buffer[4096]; l->filled > 0;) {
        ssize_t n = ::read(l->full, buffer, std::min(l->filled, sizeof buffer));
        if (n <= 0)
            fail("drain " + options.streams.fullFifo);
        l->filled -= static_cast<size_t>(n);
    }
    if (l->slowEnd >= 0) {
        ::close(l->slowEnd);
        struct timespec pause = {options.streams.slowReaderPause / 1000, (options.streams.slowReaderPause % 1000) * 1000000L};
        ::nanosleep(&pause, nullptr);
    }
}

// Standard output and error, read until both end; the child is killed
// once the run's time is up.
void collectStreams(const Launch *l, const Options &options, Result *result)
{
    struct pollfd fds[2] = {{l->outPipe[0], POLLIN, 0}, {l->errPipe[0], POLLIN, 0}};
    std::string *sinks[2] = {&result->out, &result->err};
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    int open = 2;
    while (open > 0) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        long left = options.limits.timeoutSeconds * 1000L - elapsed;
        if (left <= 0) {
            result->timedOut = true;
            ::kill(l->pid, SIGKILL);
            break;
        }
        int ready = ::poll(fds, 2, static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            fail("poll");
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            size_t most = i == 0 && options.streams.slowReadSize > 0 ? options.streams.slowReadSize : sizeof buffer;
            ssize_t n = ::read(fds[i].fd, buffer, std::min(most, sizeof buffer));
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                open--;
            }
        }
    }
    for (const struct pollfd &p : fds)
        if (p.fd >= 0)
            ::close(p.fd);
}

// The child's status and processor time, what it wrote to a full FIFO and
// what it left of its standard input.
void reap(Launch *l, Result *result)
{
    int status = 0;
    struct rusage usage = {};
    while (::wait4(l->pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            fail("wait4");
    result->processorMilliseconds = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
                                    (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    result->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (l->full >= 0) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(l->full, buffer, sizeof buffer)) > 0;)
            result->fifoBytes.append(buffer, static_cast<size_t>(n));
        ::close(l->full);
    }
    if (l->inPipe[0] >= 0) {
        ::fcntl(l->inPipe[0], F_SETFL, O_NONBLOCK);
        char buffer[4096];
        for (ssize_t n; (n = ::read(l->inPipe[0], buffer, sizeof buffer)) > 0;)
            result->unreadInput.append(buffer, static_cast<size_t>(n));
        ::close(l->inPipe[0]);
    }
#ifdef VALUEFILES_COVERAGE
    // Under a file size limit the instrumentation cannot save its counts
    // and says so; that is not the program's output.
    static const std::string gcovError = "libgcov profiling error:";
    for (size_t at; (at = result->err.find(gcovError)) != std::string::npos;)
        result->err.erase(at, result->err.find('\n', at) - at + 1);
#endif
}

// The program of that name in VALUEFILES_PROGRAMS, where that is set; else
// the build's own.
std::string programToRun(const char *program)
{
    const char *elsewhere = ::getenv("VALUEFILES_PROGRAMS");
    if (elsewhere == nullptr || *elsewhere == '\0')
        return program;
    const char *slash = std::strrchr(program, '/');
    return std::string(elsewhere) + "/" + (slash != nullptr ? slash + 1 : program);
}

}  // namespace

Result Sandbox::run(const char *program, const std::vector<std::string> &args, const Options &options) const
{
    Launch launch;
    launch.workDir = options.child.inside.empty() ? path_ : path_ + "/" + options.child.inside;
    if (options.child.removeWorkingDir) {
        launch.workDir = path_ + "/.gone";
        if (::mkdir(launch.workDir.c_str(), 0755) != 0)
            fail("mkdir " + launch.workDir);
    }
    // With flock failing, noflock runs the program.
    if (options.child.flockFailsNoLock)
        launch.argv.push_back(const_cast<char *>(NOFLOCK_PATH));
    // Another architecture's programs run through the emulator that the
    // environment names, where the kernel cannot run them itself.
    const char *emulator = ::getenv("VALUEFILES_EMULATOR");
    if (emulator != nullptr && *emulator != '\0')
        launch.argv.push_back(const_cast<char *>(emulator));
    launch.program = programToRun(program);
    launch.argv.push_back(launch.program.data());
    for (const std::string &arg : args)
        launch.argv.push_back(const_cast<char *>(arg.c_str()));
    launch.argv.push_back(nullptr);

    prepareStandardOutput(&launch, options, path_);
    prepareInputs(&launch, options, path_);
    launch.pid = ::fork();
    if (launch.pid < 0)
        fail("fork");
    if (launch.pid == 0)
        becomeProgram(&launch, options);
    closeChildEnds(&launch, options);
    waitForTheChildToWait(&launch, options);
    Result result;
    collectStreams(&launch, options, &result);
    reap(&launch, &result);
    return result;
}

Feeder::Feeder(const Sandbox &box, const std::string &name, std::vector<std::string> pieces, int pauseMilliseconds)
{
    // Read-write, so that the FIFO has a writer at once and the first
    // piece waits in it until the program opens it.
    std::string at = box.path() + "/" + name;
    int fd = ::open(at.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        fail("open " + at);
    thread_ = std::thread([fd, pieces = std::move(pieces), pauseMilliseconds] {
        // Each piece is left until the reader has taken it, then the pause
        // follows: the reader must wait for the next one.  Ten seconds at
        // the most for a reader that never comes.
        auto drained = [fd] {
            for (int tries = 0; tries < 1000; tries++) {
                int unread = 0;
                if (::ioctl(fd, FIONREAD, &unread) != 0 || unread == 0)
                    return;
                struct timespec tick = {0, 10000000L};
                ::nanosleep(&tick, nullptr);
            }
        };
        for (const std::string &piece : pieces) {
            if (::write(fd, piece.data(), piece.size()) < 0)
                break;
            drained();
            struct timespec pause = {pauseMilliseconds / 1000, (pauseMilliseconds % 1000) * 1000000L};
            ::nanosleep(&pause, nullptr);
        }
        ::close(fd);
    });
}

Feeder::~Feeder() { thread_.join(); }

Terminal::Terminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC))
{
    const char *name = master_ < 0 ? nullptr : ::ptsname(master_);
    if (name == nullptr || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        fail("pseudo-terminal");
    path_ = name;
}

Terminal::~Terminal() { ::close(master_); }

void Terminal::type(const std::string &text) const { writeAll(master_, text); }

std::string Terminal::unread() const
{
    int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        fail("open " + path_);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

TestFs::TestFs(const Sandbox &box, const std::string &name, const std::vector<std::string> &options)
    : path_(box.path() + "/" + name)
{
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        why_ = std::string("the test file system cannot be used here: /dev/fuse: ") + std::strerror(errno);
        return;
    }
    if (::mkdir(path_.c_str(), 0755) != 0)
        fail("mkdir " + path_);
    struct stat outside;
    if (::stat(box.path().c_str(), &outside) != 0)
        fail("stat " + box.path());
    std::vector<std::string> words = {TESTFS_PATH, path_};
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (const std::string &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0)
        fail("fork");
    if (pid_ == 0) {
        int null = ::open("/dev/null", O_RDWR);
        if (null < 0)
            ::_exit(126);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Mounted once the directory is on another device; five seconds at
    // the most.
    for (int tries = 0; tries < 500; tries++) {
        struct stat inside;
        if (::stat(path_.c_str(), &inside) == 0 && inside.st_dev != outside.st_dev)
            return;
        int status;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            why_ = "the test file system could not be mounted (no right to mount here?)";
            return;
        }
        struct timespec tick = {0, 10000000L};
        ::nanosleep(&tick, nullptr);
    }
    why_ = "the test file system did not appear";
    ::kill(pid_, SIGKILL);
    int status;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

TestFs::~TestFs()
{
    if (pid_ < 0)
        return;
    // A lazy unmount may leave the server waiting; it ends on SIGTERM.
    if (::umount2(path_.c_str(), 0) != 0)
        ::umount2(path_.c_str(), MNT_DETACH);
    ::kill(pid_, SIGTERM);
    int status;
    ::waitpid(pid_, &status, 0);
}

}  // namespace harness
