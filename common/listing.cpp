#include "listing.h"

#include <errno.h>

bool openListing(Listing *listing, const char *path)
{
    listing->dir = opendir(path);
    listing->failed = false;
    return listing->dir != nullptr;
}

const struct dirent *nextEntry(Listing *listing)
{
    // readdir tells its end from a failure only by errno, 0 at the end.
    errno = 0;
    const struct dirent *entry = readdir(listing->dir);
    if (entry == nullptr)
        listing->failed = errno != 0;
    return entry;
}

void rewindListing(Listing *listing)
{
    rewinddir(listing->dir);
    listing->failed = false;
}

void closeListing(Listing *listing)
{
    closedir(listing->dir);
}
