// Internals of the JSON reader: its class set-up, which the dictionary's
// runs so that readers can be made by class name from the start, and the
// limits that keep a hostile document from exhausting the stack or memory,
// which tests lower to show the refusals without building huge texts.
#pragma once

#include "kiv_json.h"

#include <atomic>
#include <initializer_list>
#include <mutex>

// Sets up the classes "jsonreader" and "jsonwriter" once (also done by the
// first jsonreader_new or jsonwriter_new).
void jsonreader_initclass();
void jsonwriter_initclass();

// The class of the reader or the writer: made once under the lock;
// registration is retried until the class namespaces exist, should one be
// made before the object system is up.
struct json_class {
    std::atomic<t_kivclass *> c{nullptr};
    std::atomic<bool> registered{false};
    std::mutex lock;
};

// A method of such a class (called directly, A_CANT).
struct json_class_method {
    method fn;
    const char *name;
};

// Makes k's class, when it is not made yet, and registers it in "nobox",
// when it is not registered yet.
void json_class_init(json_class &k, const char *name, method mnew, method mfree, long size,
                     std::initializer_list<json_class_method> methods);

struct jsonreader_limits {
    t_atom_long maxdepth; // containers open at once
    t_atom_long maxtoken; // bytes of one string or number
};

// Sets the limits of every reader and returns the previous ones. Not for use
// while another thread parses.
jsonreader_limits jsonreader_setlimits(jsonreader_limits limits);

// As jsonreader_parse_len, by the byte-wise machine alone, which reads every
// text that the direct loop hands back; tests and the fuzzer check that the
// two read alike.
t_kiv_err jsonreader_parse_machine(t_jsonreader *x, const char *text, t_atom_long length, t_atom *result);
// Whether x read its last text by the direct loop.
bool jsonreader_readdirectly(const t_jsonreader *x);
