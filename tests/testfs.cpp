// A small in-memory file system (FUSE) for the tests, serving what ext4
// cannot do: a listing that fails part way or shifts, names longer than
// 255 bytes, short reads and writes, a full disk, a close, truncation or
// lock that fails, an entry swapped after the listing.  Runs in the
// foreground until it is unmounted.
//
// usage: testfs MOUNTPOINT [--fail-listing PASS AFTER] [--fail-close NAME]
//               [--ghost NAME] [--fail-opendir] [--fail-unlink NAME]
//               [--fail-write NAME K] [--hidden NAME] [--no-inodes]
//               [--shift-listing] [--undying NAME] [--swap NAME TARGET]
//               [--read-size N] [--write-size N] [--space N]
//               [--fail-truncate] [--fail-flock] [--failure ERRNO]
//               [--fail-read NAME K] [--replace-at-close TARGET]
//               [--again NAME] [--no-size] [--size-lag N]
//               [--hardlink-at-close TARGET] [--fifo-at-close]
//               [--open-again NAME K] [--zero-write NAME]
//               [--file NAME BYTES]... [--link NAME TARGET]...
//   --fail-listing: the PASS-th listing (1 for the first; rewinding starts
//                   the next) gives AFTER entries, "." and ".." included,
//                   then fails with EIO.
//   --fail-close:   closing NAME after opening it for writing fails with
//                   EIO, as a network file system reports a deferred write
//                   failure; the bytes are kept.  NAME "*": every file.
//   --ghost:        NAME is listed but is not there, as an entry that
//                   another process removed after the listing was read.
//   --fail-opendir: no listing can be opened (EACCES) but by the test.
//   --fail-unlink:  NAME cannot be removed (EPERM).
//   --fail-write:   the K-th write to NAME fails (EIO); the others do not.
//   --hidden:       NAME is a file holding 1 that no listing shows, as one
//                   created after the listing was read.
//   --no-inodes:    no file can be created (ENOSPC).
//   --link:         NAME is a symbolic link to TARGET.
//   --shift-listing: each read of the listing gives one entry, counted by
//                   its place, so that removing an entry skips the next.
//   --undying:      removing NAME succeeds, but NAME stays, as if another
//                   process created it again at once.
//   --swap:         NAME is listed as a regular file but is a symbolic link
//                   to TARGET, as if swapped after the listing was read.
//   --read-size, --write-size: each read or write moves N bytes at most.
//   --space:        the files hold N bytes at most; a write past that
//                   fails with ENOSPC, while files can still be created.
//   --fail-truncate: a file that holds bytes cannot be truncated (EIO).
//   --fail-flock:   no file can be locked (ENOLCK).
//   --fail-read:    the K-th read of NAME fails (EIO); the others do not.
//   --replace-at-close: once closing the --fail-close file has failed,
//                   its name is a symbolic link to TARGET, as if another
//                   program had put one there.
//   --again:        every write to NAME fails with EAGAIN, as it would
//                   only on a stream whose reader is slow.
//   --no-size:      files show a size of 0 whatever they hold, as some
//                   file systems' files do.
//   --size-lag:     files show a size N bytes below what they hold, as a
//                   file appended to since its size was looked at.
//   --hardlink-at-close: like --replace-at-close, but a hard link to the
//                   file TARGET.
//   --fifo-at-close: like --replace-at-close, but a FIFO.
//   --open-again:   the first K opens of NAME fail with EAGAIN, as a busy
//                   server's may, though no lease is held on it.
//   --zero-write:   every write to NAME takes no byte and reports no error.
//   --failure:      --fail-close and --fail-write fail with this error
//                   instead of EIO: ENOSPC or EDQUOT, as a full disk or
//                   quota reports itself.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::map<std::string, std::string> files;  // name -> bytes
std::map<std::string, std::string> links;  // name -> target
std::map<std::string, std::string> aliases;  // name -> the file it is a hard link to
std::vector<std::string> fifos;
bool failOpendir = false;
std::vector<std::string> failUnlink;
std::string failWrite;
long failingWrite = 0;
long writes = 0;
std::vector<std::string> hidden;
bool noInodes = false;
long failingPass = 0;
long failAfter = 0;
long passes = 0;
std::string failClose;
std::vector<std::string> ghosts;
bool shiftListing = false;
std::vector<std::string> undying;
std::map<std::string, std::string> swapped;  // name -> link target
size_t readSize = 0;   // 0: no limit
size_t writeSize = 0;
size_t space = SIZE_MAX;
bool failTruncate = false;
bool failFlock = false;
int failure = EIO;      // of --fail-close and --fail-write
std::string failRead;
long failingRead = 0;
long reads = 0;
std::string replacement;  // --replace-at-close
std::string hardlinkReplacement;
bool fifoReplacement = false;
size_t sizeLag = 0;
std::string again;
bool noSize = false;
std::string openAgain;
long openAgainCount = 0;
std::string zeroWrite;

// The file named by path ("/" then the name), or null.
std::string *find(const char *path)
{
    auto alias = aliases.find(path + 1);
    auto at = files.find(alias == aliases.end() ? path + 1 : alias->second);
    return at == files.end() ? nullptr : &at->second;
}

// How many names a file has.
nlink_t linksTo(const char *path)
{
    auto alias = aliases.find(path + 1);
    const std::string &name = alias == aliases.end() ? std::string(path + 1) : alias->second;
    nlink_t count = 1;
    for (const auto &entry : aliases)
        count += entry.second == name;
    return count;
}

// The target of the link named by path, a swapped entry included, or null.
const std::string *linkTarget(const char *path)
{
    for (const auto *map : {&links, &swapped}) {
        auto at = map->find(path + 1);
        if (at != map->end())
            return &at->second;
    }
    return nullptr;
}

int onGetattr(const char *path, struct stat *st, struct fuse_file_info *)
{
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (const std::string *target = linkTarget(path)) {
        st->st_mode = S_IFLNK | 0777;
        st->st_nlink = 1;
        st->st_size = static_cast<off_t>(target->size());
        return 0;
    }
    if (std::find(fifos.begin(), fifos.end(), path + 1) != fifos.end()) {
        st->st_mode = S_IFIFO | 0666;
        st->st_nlink = 1;
        return 0;
    }
    const std::string *bytes = find(path);
    if (bytes == nullptr)
        return -ENOENT;
    st->st_mode = S_IFREG | 0666;
    st->st_nlink = linksTo(path);
    st->st_size = noSize ? 0 : static_cast<off_t>(bytes->size() - std::min(sizeLag, bytes->size()));
    return 0;
}

int onReadlink(const char *path, char *buffer, size_t size)
{
    const std::string *target = linkTarget(path);
    if (target == nullptr)
        return -ENOENT;
    size_t length = std::min(size - 1, target->size());
    target->copy(buffer, length);
    buffer[length] = '\0';
    return 0;
}

int onOpendir(const char *, struct fuse_file_info *)
{
    // The test that mounted this file system still lists it.
    return failOpendir && fuse_get_context()->pid != getppid() ? -EACCES : 0;
}

int onReaddir(const char *, void *buffer, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info *,
              enum fuse_readdir_flags)
{
    if (offset == 0)
        passes++;
    // Each entry with its type, as a listing gives it.
    std::vector<std::pair<std::string, mode_t>> names = {{".", S_IFDIR}, {"..", S_IFDIR}};
    for (const auto &entry : files)
        if (std::find(hidden.begin(), hidden.end(), entry.first) == hidden.end())
            names.emplace_back(entry.first, S_IFREG);
    for (const auto &entry : swapped)
        names.emplace_back(entry.first, S_IFREG);
    for (const auto &entry : aliases)
        names.emplace_back(entry.first, S_IFREG);
    for (const auto &fifo : fifos)
        names.emplace_back(fifo, S_IFIFO);
    for (const auto &entry : links)
        names.emplace_back(entry.first, S_IFLNK);
    for (const auto &ghost : ghosts)
        names.emplace_back(ghost, 0);
    for (size_t i = static_cast<size_t>(offset); i < names.size(); i++) {
        if (passes == failingPass && static_cast<long>(i) >= failAfter) {
            if (i == static_cast<size_t>(offset))
                return -EIO;
            break;
        }
        struct stat type = {};
        type.st_mode = names[i].second;
        if (fill(buffer, names[i].first.c_str(), &type, static_cast<off_t>(i + 1),
                 static_cast<fuse_fill_dir_flags>(0)) ||
            shiftListing)
            break;
    }
    return 0;
}

// A file's handle says whether it was opened for writing: a flush does
// not carry the open flags.
int onOpen(const char *path, struct fuse_file_info *info)
{
    info->fh = (info->flags & O_ACCMODE) != O_RDONLY;
    // Short reads and writes reach the caller only past the page cache.
    info->direct_io = readSize != 0 || writeSize != 0 || noSize || sizeLag != 0 || !failRead.empty() ||
                      !zeroWrite.empty();
    if (openAgain == path + 1 && openAgainCount > 0) {
        openAgainCount--;
        return -EAGAIN;
    }
    return find(path) == nullptr ? -ENOENT : 0;
}

int onCreate(const char *path, mode_t, struct fuse_file_info *info)
{
    if (noInodes)
        return -ENOSPC;
    if (openAgain == path + 1 && openAgainCount > 0) {
        openAgainCount--;
        return -EAGAIN;
    }
    info->fh = 1;
    info->direct_io = readSize != 0 || writeSize != 0 || noSize || !again.empty() || !zeroWrite.empty();
    files.emplace(path + 1, std::string());
    return 0;
}

int onRead(const char *path, char *buffer, size_t size, off_t offset, struct fuse_file_info *)
{
    const std::string *bytes = find(path);
    if (bytes == nullptr)
        return -ENOENT;
    if (failRead == path + 1 && ++reads == failingRead)
        return -EIO;
    if (static_cast<size_t>(offset) >= bytes->size())
        return 0;
    size_t length = std::min(size, bytes->size() - static_cast<size_t>(offset));
    if (readSize != 0)
        length = std::min(length, readSize);
    bytes->copy(buffer, length, static_cast<size_t>(offset));
    return static_cast<int>(length);
}

// The bytes that all files hold.
size_t used()
{
    size_t total = 0;
    for (const auto &entry : files)
        total += entry.second.size();
    return total;
}

int onWrite(const char *path, const char *buffer, size_t size, off_t offset, struct fuse_file_info *)
{
    std::string *bytes = find(path);
    if (bytes == nullptr)
        return -ENOENT;
    if (failWrite == path + 1 && ++writes == failingWrite)
        return -failure;
    if (again == path + 1)
        return -EAGAIN;
    if (zeroWrite == path + 1)
        return 0;
    if (writeSize != 0)
        size = std::min(size, writeSize);
    size_t end = static_cast<size_t>(offset) + size;
    size_t growth = end > bytes->size() ? end - bytes->size() : 0;
    size_t room = space - std::min(space, used());
    if (growth > room) {
        if (room == 0)
            return -ENOSPC;
        size -= growth - room;
        end = static_cast<size_t>(offset) + size;
    }
    if (bytes->size() < end)
        bytes->resize(end);
    bytes->replace(static_cast<size_t>(offset), size, buffer, size);
    return static_cast<int>(size);
}

int onTruncate(const char *path, off_t size, struct fuse_file_info *)
{
    std::string *bytes = find(path);
    if (bytes == nullptr)
        return -ENOENT;
    if (failTruncate && !bytes->empty())
        return -EIO;
    bytes->resize(static_cast<size_t>(size));
    return 0;
}

int onUnlink(const char *path)
{
    if (std::find(failUnlink.begin(), failUnlink.end(), path + 1) != failUnlink.end())
        return -EPERM;
    if (std::find(undying.begin(), undying.end(), path + 1) != undying.end())
        return 0;
    if (swapped.erase(path + 1) == 1 || aliases.erase(path + 1) == 1)
        return 0;
    if (auto fifo = std::find(fifos.begin(), fifos.end(), path + 1); fifo != fifos.end()) {
        fifos.erase(fifo);
        return 0;
    }
    if (links.erase(path + 1) == 1)
        return 0;
    return files.erase(path + 1) == 1 ? 0 : -ENOENT;
}

// cppcheck-suppress constParameterCallback  ; the operation table's type
int onFlush(const char *path, struct fuse_file_info *info)
{
    if (info->fh != 1 || (failClose != path + 1 && failClose != "*"))
        return 0;
    if (!replacement.empty() || !hardlinkReplacement.empty() || fifoReplacement) {
        files.erase(path + 1);
        if (!replacement.empty())
            links[path + 1] = replacement;
        else if (!hardlinkReplacement.empty())
            aliases[path + 1] = hardlinkReplacement;
        else
            fifos.emplace_back(path + 1);
    }
    return -failure;
}

int onFlock(const char *, struct fuse_file_info *, int)
{
    return -ENOLCK;
}

int onUtimens(const char *path, const struct timespec *, struct fuse_file_info *)
{
    return find(path) == nullptr ? -ENOENT : 0;
}

// Nothing is cached: a name may become another kind of entry at any call.
void *onInit(struct fuse_conn_info *, struct fuse_config *config)
{
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    return nullptr;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--fail-listing") == 0 && i + 2 < argc) {
            failingPass = std::strtol(argv[i + 1], nullptr, 10);
            failAfter = std::strtol(argv[i + 2], nullptr, 10);
            i += 2;
        } else if (std::strcmp(argv[i], "--fail-close") == 0 && i + 1 < argc) {
            failClose = argv[++i];
        } else if (std::strcmp(argv[i], "--fail-opendir") == 0) {
            failOpendir = true;
        } else if (std::strcmp(argv[i], "--fail-unlink") == 0 && i + 1 < argc) {
            failUnlink.push_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--fail-write") == 0 && i + 2 < argc) {
            failWrite = argv[i + 1];
            failingWrite = std::strtol(argv[i + 2], nullptr, 10);
            i += 2;
        } else if (std::strcmp(argv[i], "--hidden") == 0 && i + 1 < argc) {
            hidden.push_back(argv[++i]);
            files[argv[i]] = "1";
        } else if (std::strcmp(argv[i], "--no-inodes") == 0) {
            noInodes = true;
        } else if (std::strcmp(argv[i], "--shift-listing") == 0) {
            shiftListing = true;
        } else if (std::strcmp(argv[i], "--undying") == 0 && i + 1 < argc) {
            undying.push_back(argv[++i]);
            files[argv[i]] = "1";
        } else if (std::strcmp(argv[i], "--swap") == 0 && i + 2 < argc) {
            swapped[argv[i + 1]] = argv[i + 2];
            i += 2;
        } else if (std::strcmp(argv[i], "--read-size") == 0 && i + 1 < argc) {
            readSize = std::strtoul(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--write-size") == 0 && i + 1 < argc) {
            writeSize = std::strtoul(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--space") == 0 && i + 1 < argc) {
            space = std::strtoul(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--fail-truncate") == 0) {
            failTruncate = true;
        } else if (std::strcmp(argv[i], "--fail-flock") == 0) {
            failFlock = true;
        } else if (std::strcmp(argv[i], "--fail-read") == 0 && i + 2 < argc) {
            failRead = argv[i + 1];
            failingRead = std::strtol(argv[i + 2], nullptr, 10);
            i += 2;
        } else if (std::strcmp(argv[i], "--replace-at-close") == 0 && i + 1 < argc) {
            replacement = argv[++i];
        } else if (std::strcmp(argv[i], "--open-again") == 0 && i + 2 < argc) {
            openAgain = argv[++i];
            openAgainCount = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--zero-write") == 0 && i + 1 < argc) {
            zeroWrite = argv[++i];
        } else if (std::strcmp(argv[i], "--again") == 0 && i + 1 < argc) {
            again = argv[++i];
        } else if (std::strcmp(argv[i], "--hardlink-at-close") == 0 && i + 1 < argc) {
            hardlinkReplacement = argv[++i];
        } else if (std::strcmp(argv[i], "--fifo-at-close") == 0) {
            fifoReplacement = true;
        } else if (std::strcmp(argv[i], "--size-lag") == 0 && i + 1 < argc) {
            sizeLag = std::strtoul(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--no-size") == 0) {
            noSize = true;
        } else if (std::strcmp(argv[i], "--failure") == 0 && i + 1 < argc) {
            ++i;
            failure = std::strcmp(argv[i], "ENOSPC") == 0 ? ENOSPC : std::strcmp(argv[i], "EDQUOT") == 0 ? EDQUOT : EIO;
        } else if (std::strcmp(argv[i], "--link") == 0 && i + 2 < argc) {
            links[argv[i + 1]] = argv[i + 2];
            i += 2;
        } else if (std::strcmp(argv[i], "--ghost") == 0 && i + 1 < argc) {
            ghosts.push_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--file") == 0 && i + 2 < argc) {
            files[argv[i + 1]] = argv[i + 2];
            i += 2;
        } else {
            return 2;
        }
    }
    struct fuse_operations operations = {};
    operations.init = onInit;
    operations.getattr = onGetattr;
    operations.readlink = onReadlink;
    operations.opendir = onOpendir;
    operations.readdir = onReaddir;
    operations.open = onOpen;
    operations.create = onCreate;
    operations.read = onRead;
    operations.write = onWrite;
    operations.truncate = onTruncate;
    operations.unlink = onUnlink;
    operations.flush = onFlush;
    operations.utimens = onUtimens;
    // Without this operation the kernel keeps the locks itself.
    if (failFlock)
        operations.flock = onFlock;
    // Foreground, one thread: the tests wait for the mount, then unmount.
    char *args[] = { argv[0], const_cast<char *>("-f"), const_cast<char *>("-s"), argv[1], nullptr };
    return fuse_main(4, args, &operations, nullptr);
}
