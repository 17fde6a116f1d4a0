// A name as the programs show it, piece by piece through escapedPiece: for
// the escaping's table and its fuzz target.
#pragma once

#include <string>

#include "escape.h"

inline std::string shownName(const std::string &name)
{
    std::string shown;
    char escape[4];
    const char *piece;
    size_t length;
    for (const char *at = name.c_str(); size_t taken = escapedPiece(at, escape, &piece, &length); at += taken)
        shown.append(piece, length);
    return shown;
}
