// A file known by what it is rather than by a name: its device and inode.
#pragma once

#include <sys/stat.h>

struct FileId {
    dev_t device;
    ino_t inode;
};

inline FileId fileIdOf(const struct stat *status)
{
    return { status->st_dev, status->st_ino };
}

inline bool sameFile(FileId one, FileId another)
{
    return one.device == another.device && one.inode == another.inode;
}
