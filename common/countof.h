// The number of elements of an array, known where it is declared.
#pragma once

#include <stddef.h>

template <typename T, size_t count> constexpr size_t countOf(const T (&)[count]) noexcept
{
    return count;
}
