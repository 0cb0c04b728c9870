// The "yaml" component that dictionary_read_yaml and dictionary_write_yaml
// create by name.
#pragma once

#include "kiv_dictionary.h"

#include <cstddef>
#include <string>

// Sets up and registers the class "yaml" (nobox). Once, from the object
// system's start-up; later calls do nothing.
void yaml_initclass(void);

// Reads YAML text of `length` bytes into a new dictionary (null when the
// text holds no document); a document whose top level is not a mapping is
// refused. On failure the report naming `name` goes to the system debug log
// and the result is an error. A leading UTF-8 byte-order mark is skipped; a
// UTF-16 or UTF-32 one is refused. What dictionary_read_yaml does with a
// file's text.
t_kiv_err yaml_read_text(const char *text, size_t length, const char *name, t_dictionary **d);

// The YAML text of a dictionary, as dictionary_write_yaml writes it; on
// failure (KIV_ERR_GENERIC) `why` tells the reason and nothing is in `out`.
t_kiv_err yaml_write_text(t_dictionary *d, std::string &out, std::string &why);
