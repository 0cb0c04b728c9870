// The translation layer's own way into the installed map: stores that keep
// the lookup's index current.
#pragma once

#include "kiv.h"

namespace translation
{
// Stores key → value into the table (as data: never freed or messaged);
// when the table is the installed map the lookup sees the entry at once.
void store(t_hashtab *table, t_symbol *key, t_symbol *value);
} // namespace translation
