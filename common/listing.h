// Listing a directory, pass after pass, with a listing that says itself
// whether it ended or failed.
#pragma once

#include <dirent.h>

struct Listing {
    DIR *dir;
    bool failed;    // the last pass failed part way
};

// Opens the listing of the directory at path; false when it cannot be.
bool openListing(Listing *listing, const char *path);

// The next entry of the pass, or null at its end, where failed says
// whether the pass failed rather than ended.
const struct dirent *nextEntry(Listing *listing);

// Starts a new pass.
void rewindListing(Listing *listing);

void closeListing(Listing *listing);
