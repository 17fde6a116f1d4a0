// Listing the working directory.
#pragma once

#include <cerrno>

#include <dirent.h>

// The next entry of dir, or null at the end of the listing or when it
// fails: readdir tells the two apart only by errno, which is 0 at the end.
inline const struct dirent *nextEntry(DIR *dir)
{
    errno = 0;
    return readdir(dir);
}
