// Helpers shared by the files of projects, packages and collectives.
#pragma once

#include "kiv_types.h"

#include <string>

// Function pointers travel through the untyped `method` type; going through
// void (*)() keeps the compiler from warning about each such cast.
template <class F> inline method pj_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The name of a replaced package's backup: "name_date", with every space and
// punctuation character of the date text (UTF-8), the Unicode ones among
// them, made "_".
std::string packages_backupname(const std::string &name, const std::string &date);
