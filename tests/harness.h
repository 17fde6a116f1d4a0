// Black-box test harness: each case gets a fresh scratch directory filled
// with fixture entries, runs one of the built programs there and captures
// what it printed, its exit status and the directory afterwards.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace harness {

// Paths of the programs under test, handed over by the build.  Where the
// environment's VALUEFILES_PROGRAMS names a directory, the programs of the
// same names there are run instead: another build's (a cross or static
// one, or the installed programs), checked by this build of the suite;
// where VALUEFILES_EMULATOR names a program (qemu-user's, for another
// architecture), each runs through it.
extern const char *const spawnValues;
extern const char *const prefixTallyReport;
extern const char *const pairCalc;

enum class Kind : unsigned char { File, Dir, Symlink, Fifo };

// One directory entry of a fixture: a regular file with its bytes, a
// subdirectory, a symbolic link with its target, or a FIFO.
struct Entry {
    Kind kind = Kind::File;
    std::string name;
    std::string data;
};
Entry file(std::string name, std::string bytes);
Entry dir(std::string name);
Entry softlink(std::string name, std::string target);
Entry namedPipe(std::string name);

// The directory as the tests compare it: name -> regular file contents, or
// "<dir>", "<fifo>", "-> target" for the other kinds.
using Listing = std::map<std::string, std::string>;

// Where the child's standard output or error goes.
enum class Stream : unsigned char {
    Captured,    // a pipe to the test, into Result::out or Result::err
    Closed,      // the descriptor is closed
    Full,        // /dev/full
    ReaderGone,  // a pipe whose reader has left (writes fail with EPIPE)
    IntoErr,     // standard output only: the standard error pipe, as 2>&1
    SlowReader,  // standard output only: a non-blocking pipe of one page
                 // that the test reads only once it is full
    SlowSocket,  // standard output only: the same with a non-blocking socket
    SlowTerminal,// standard output only: the same with a non-blocking
                 // pseudo-terminal in raw mode
    File,        // standard output only: StreamOptions::stdoutFile
};

// How a run is set up, grouped by what rows set together: what flows in
// and out of the run, the descriptors it inherits, its limits, and its
// surroundings.
struct StreamOptions {
    Stream stdoutTo = Stream::Captured;
    Stream stderrTo = Stream::Captured;
    std::string stdoutFile = {};    // Stream::File: this file of the sandbox
    std::string input = {};         // standard input: a pipe holding this
    size_t slowReadSize = 0;        // Stream::SlowReader: bytes a read takes at most, 0 all there are
    int slowReaderPause = 0;        // Stream::SlowReader: milliseconds it waits once the program waits
    bool blockSigpipe = false;      // start with SIGPIPE blocked
    std::string fullFifo = {};      // a FIFO of the sandbox that the test fills before the run and
                                    // drains once the program waits to write to it
};
struct InheritedOptions {
    std::string fifo = {};          // a FIFO of the sandbox, open read-write as descriptor as
    int as = 3;
    int descriptor = -1;            // or this descriptor of the test's, there
    int also = -1;                  // and this descriptor of the test's as as + 1
    int pipes = 0;                  // and this many pipes, as the descriptors from 3 on
};
struct LimitOptions {
    long fileSize = -1;             // RLIMIT_FSIZE in the child, SIGXFSZ left to its default
    long openFiles = -1;            // RLIMIT_NOFILE in the child
    int timeoutSeconds = 20;        // killed after this long
};
struct ChildOptions {
    bool removeWorkingDir = false;  // run in a directory removed before exec
    std::string inside = {};        // run in this subdirectory of the sandbox
    int umask = 022;
    bool flockFailsNoLock = false;  // every flock in the child fails with ENOLCK (flockFilterMissing())
    bool withoutProc = false;       // an empty /proc in the child (procHidingMissing())
    bool ownPidNamespace = false;   // the program is process 1 of a PID namespace of its own, with
                                    // that namespace's /proc (pidNamespaceMissing())
};
struct Options {
    StreamOptions streams = {};
    InheritedOptions inherited = {};
    LimitOptions limits = {};
    ChildOptions child = {};
};

struct Result {
    int status = -1;                // exit status; 128 + signal when killed
    bool timedOut = false;
    std::string out;
    std::string err;
    std::string unreadInput;        // what was left of StreamOptions::input
    long processorMilliseconds = 0; // the child's user and system time
    std::string fifoBytes;          // what the program wrote to StreamOptions::fullFifo
};

// Why flock cannot be made to fail in a child here (no seccomp filter can
// be set), or empty when it can.
std::string flockFilterMissing();
// Why a child cannot be given an empty /proc here (it takes the right to
// mount), or empty when it can.
std::string procHidingMissing();

// Why a child cannot be given a PID namespace of its own here (that takes
// root), or empty when it can.
std::string pidNamespaceMissing();

// A scratch directory, removed with everything in it on destruction.
class Sandbox {
public:
    Sandbox();
    explicit Sandbox(std::initializer_list<Entry> entries);
    explicit Sandbox(const std::vector<Entry> &entries);
    ~Sandbox();
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;

    const std::string &path() const { return path_; }
    void put(const Entry &entry) const;
    void put(std::initializer_list<Entry> entries) const;
    void put(const std::vector<Entry> &entries) const;
    void remove(const std::string &name) const;
    // The sandbox, or its subdirectory inside.
    Listing listing(const std::string &inside = "") const;
    std::string read(const std::string &name) const;
    bool exists(const std::string &name) const;

    Result run(const char *program, const std::vector<std::string> &args,
               const Options &options = {}) const;

private:
    std::string path_;
};

// Feeds a FIFO of a sandbox from a thread: writes each piece, waits until
// the reader has taken it, pauses, and closes after the last.  The FIFO
// has a writer from construction on, and no reader need be there for the
// first write.  The destructor waits for the thread.
class Feeder {
public:
    Feeder(const Sandbox &box, const std::string &name, std::vector<std::string> pieces, int pauseMilliseconds);
    ~Feeder();
    Feeder(const Feeder &) = delete;
    Feeder &operator=(const Feeder &) = delete;

private:
    std::thread thread_;
};

// A pseudo-terminal, for entries that lead to a terminal.
class Terminal {
public:
    Terminal();
    ~Terminal();
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;
    const std::string &path() const { return path_; }
    // Types text, as a user at the keyboard would.
    void type(const std::string &text) const;
    // What was typed and is still there to be read.
    std::string unread() const;

private:
    int master_;
    std::string path_;
};

// The test file system (testfs.cpp) mounted on a new subdirectory of a
// sandbox, with testfs's options; unmounted on destruction, which must
// come before the sandbox's.  Without /dev/fuse or the right to mount,
// mounted() is false and why() says why.
class TestFs {
public:
    TestFs(const Sandbox &box, const std::string &name, const std::vector<std::string> &options);
    ~TestFs();
    TestFs(const TestFs &) = delete;
    TestFs &operator=(const TestFs &) = delete;
    bool mounted() const { return why_.empty(); }
    const std::string &why() const { return why_; }

private:
    std::string path_;
    int pid_ = -1;
    std::string why_;
};

// The seeds of a random test: the fixed ones, and one fresh seed, printed
// so that a failure can be replayed.  VALUEFILES_SEED=N runs seed N alone;
// VALUEFILES_SEED=fixed the fixed seeds alone.
std::vector<uint64_t> testSeeds(std::vector<uint64_t> fixed);

// Every row of table, an array of rows that each have a title, as a test
// of its own named SUITE/NAME.row/TITLE, checked by check(row): a failure
// names its row, and one row runs alone with --gtest_filter='*/TITLE'.
// The names are declared, so they take no parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define TABLE_TESTS(suite, name, table, check)                                                          \
    class name : public ::testing::TestWithParam<size_t> {};                                           \
    TEST_P(name, row) { (check)((table)[GetParam()]); }                                                     \
    INSTANTIATE_TEST_SUITE_P(suite, name, ::testing::Range<size_t>(0, std::size((table))),                \
                             [](const ::testing::TestParamInfo<size_t> &info) {                         \
                                 return std::string((table)[info.param].title);                           \
                             })
// NOLINTEND(bugprone-macro-parentheses)

// Shorthands for expected texts.
std::string blanks(int count);

}  // namespace harness
