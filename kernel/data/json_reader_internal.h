// Internals of the JSON reader: its class set-up, which the dictionary's
// runs so that readers can be made by class name from the start, and the
// limits that keep a hostile document from exhausting the stack or memory,
// which tests lower to show the refusals without building huge texts.
#pragma once

#include "kiv_json.h"

#include <atomic>
#include <cstddef>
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

// The objects ({...}) one parse of this reader may make (0: no bound): a
// text of tiny objects holds a hundred times its size in memory. A parse
// past it fails with "more than N objects". The objects the last parse made.
void jsonreader_setmaxobjects(t_jsonreader *x, t_atom_long most);
t_atom_long jsonreader_objects(const t_jsonreader *x);

// As jsonreader_parse_len, by the byte-wise machine alone, which reads every
// text that the direct loop hands back; tests and the fuzzer check that the
// two read alike.
t_kiv_err jsonreader_parse_machine(t_jsonreader *x, const char *text, t_atom_long length, t_atom *result);
// Whether x read its last text by the direct loop.
bool jsonreader_readdirectly(const t_jsonreader *x);

// The length of the well-formed UTF-8 sequence that starts at s[0] (its
// lead byte is 128 or above), or 0 when none does: strict UTF-8, with no
// overlong forms, no encoded surrogates and nothing past U+10FFFF.
inline size_t json_utf8_sequence(const unsigned char *s, size_t n)
{
    unsigned char c = s[0];
    size_t len;
    unsigned cp;
    if (c >= 0xc2 && c <= 0xdf) {
        len = 2;
        cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
        len = 3;
        cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (len > n)
        return 0;
    for (size_t k = 1; k < len; k++) {
        if ((s[k] & 0xc0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[k] & 0x3f);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10ffff)))
        return 0;
    return len;
}
