// A small in-memory file system (FUSE) for the tests, serving what ext4
// cannot do: a listing that fails part way, names longer than 255 bytes,
// a close that fails.  Runs in the foreground until it is unmounted.
//
// usage: testfs MOUNTPOINT [--fail-listing PASS AFTER] [--fail-close NAME]
//               [--ghost NAME] [--fail-opendir] [--fail-unlink]
//               [--file NAME BYTES]... [--link NAME TARGET]...
//   --fail-listing: the PASS-th listing (1 for the first; rewinding starts
//                   the next) gives AFTER entries, "." and ".." included,
//                   then fails with EIO.
//   --fail-close:   closing NAME after opening it for writing fails with
//                   EIO, as a network file system reports a deferred write
//                   failure; the bytes are kept.
//   --ghost:        NAME is listed but is not there, as an entry that
//                   another process removed after the listing was read.
//   --fail-opendir: no listing can be opened (EACCES) but by the test.
//   --fail-unlink:  no entry can be removed (EPERM).
//   --link:         NAME is a symbolic link to TARGET.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::map<std::string, std::string> files;  // name -> bytes
std::map<std::string, std::string> links;  // name -> target
bool failOpendir = false;
bool failUnlink = false;
long failingPass = 0;
long failAfter = 0;
long passes = 0;
std::string failClose;
std::vector<std::string> ghosts;

// The file named by path ("/" then the name), or null.
std::string *find(const char *path)
{
    auto at = files.find(path + 1);
    return at == files.end() ? nullptr : &at->second;
}

int onGetattr(const char *path, struct stat *st, struct fuse_file_info *)
{
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    auto link = links.find(path + 1);
    if (link != links.end()) {
        st->st_mode = S_IFLNK | 0777;
        st->st_nlink = 1;
        st->st_size = static_cast<off_t>(link->second.size());
        return 0;
    }
    const std::string *bytes = find(path);
    if (bytes == nullptr)
        return -ENOENT;
    st->st_mode = S_IFREG | 0666;
    st->st_nlink = 1;
    st->st_size = static_cast<off_t>(bytes->size());
    return 0;
}

int onReadlink(const char *path, char *buffer, size_t size)
{
    auto link = links.find(path + 1);
    if (link == links.end())
        return -ENOENT;
    size_t length = std::min(size - 1, link->second.size());
    link->second.copy(buffer, length);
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
    std::vector<std::string> names = {".", ".."};
    for (const auto &entry : files)
        names.push_back(entry.first);
    for (const auto &entry : links)
        names.push_back(entry.first);
    names.insert(names.end(), ghosts.begin(), ghosts.end());
    for (size_t i = static_cast<size_t>(offset); i < names.size(); i++) {
        if (passes == failingPass && static_cast<long>(i) >= failAfter) {
            if (i == static_cast<size_t>(offset))
                return -EIO;
            break;
        }
        if (fill(buffer, names[i].c_str(), nullptr, static_cast<off_t>(i + 1), static_cast<fuse_fill_dir_flags>(0)))
            break;
    }
    return 0;
}

// A file's handle says whether it was opened for writing: a flush does
// not carry the open flags.
int onOpen(const char *path, struct fuse_file_info *info)
{
    info->fh = (info->flags & O_ACCMODE) != O_RDONLY;
    return find(path) == nullptr ? -ENOENT : 0;
}

int onCreate(const char *path, mode_t, struct fuse_file_info *info)
{
    info->fh = 1;
    files.emplace(path + 1, std::string());
    return 0;
}

int onRead(const char *path, char *buffer, size_t size, off_t offset, struct fuse_file_info *)
{
    const std::string *bytes = find(path);
    if (bytes == nullptr)
        return -ENOENT;
    if (static_cast<size_t>(offset) >= bytes->size())
        return 0;
    size_t length = std::min(size, bytes->size() - static_cast<size_t>(offset));
    bytes->copy(buffer, length, static_cast<size_t>(offset));
    return static_cast<int>(length);
}

int onWrite(const char *path, const char *buffer, size_t size, off_t offset, struct fuse_file_info *)
{
    std::string *bytes = find(path);
    if (bytes == nullptr)
        return -ENOENT;
    if (bytes->size() < static_cast<size_t>(offset) + size)
        bytes->resize(static_cast<size_t>(offset) + size);
    bytes->replace(static_cast<size_t>(offset), size, buffer, size);
    return static_cast<int>(size);
}

int onTruncate(const char *path, off_t size, struct fuse_file_info *)
{
    std::string *bytes = find(path);
    if (bytes == nullptr)
        return -ENOENT;
    bytes->resize(static_cast<size_t>(size));
    return 0;
}

int onUnlink(const char *path)
{
    if (failUnlink)
        return -EPERM;
    if (links.erase(path + 1) == 1)
        return 0;
    return files.erase(path + 1) == 1 ? 0 : -ENOENT;
}

int onFlush(const char *path, struct fuse_file_info *info)
{
    return info->fh == 1 && failClose == path + 1 ? -EIO : 0;
}

int onUtimens(const char *path, const struct timespec *, struct fuse_file_info *)
{
    return find(path) == nullptr ? -ENOENT : 0;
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
        } else if (std::strcmp(argv[i], "--fail-unlink") == 0) {
            failUnlink = true;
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
    // Foreground, one thread: the tests wait for the mount, then unmount.
    char *args[] = { argv[0], const_cast<char *>("-f"), const_cast<char *>("-s"), argv[1], nullptr };
    return fuse_main(4, args, &operations, nullptr);
}
