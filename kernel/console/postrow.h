// One console row: a posted line with its poster, the name shown before it,
// its level and flags, made on the posting thread and carried to the main
// thread by the post ring.
#pragma once

#include "kiv_types.h"

#include <cstddef>

struct Postrow {
    t_object *object;     // the poster, or null
    t_symbol *refname;    // name shown before the text; the empty symbol without a poster
    t_object *device;     // device of the poster's patcher, or null
    t_symbol *devicename; // its name, else the empty symbol
    char *text;           // owned; without trailing line ends
    t_object *context;    // the console's loop object when the row was made
    int8_t kind;          // 0 post, 1 error, 2 warning, 3 bug, other: external kinds
    uint8_t flags;        // post flags (kiv_post.h)
    uint8_t stored;       // set once the row has entered the console's store
    int64_t tag;          // a forwarding poster's number, else 0
    double time;          // scheduler time in milliseconds when the row was made
    t_symbol *classname;  // the poster's class name, or null
    uint64_t serial;      // unique to the row for the process: a freed row's address may come again
};

// Longest text a row keeps; a longer post is cut, with " [...]" after it.
constexpr size_t POSTROW_MAX_TEXT = 65536;

// Makes a row. Removes the trailing carriage returns and line feeds of `text`
// in the caller's buffer, then copies it. Null when there is no memory.
Postrow *postrow_new(t_object *x, long kind, long flags, char *text, t_atom_long tag, t_object *context);
// As postrow_new, with a refname already computed for `x`.
Postrow *postrow_new_named(t_object *x, t_symbol *refname, long kind, long flags, char *text, t_atom_long tag,
                           t_object *context);
void postrow_free(Postrow *row);

// The name the console shows for `x`: the empty symbol for null or for what
// is not an object; the object's non-empty answer to "postname"; else its
// class name ("jpatcher" is shown as "patcher").
t_symbol *postrow_refname(t_object *x);
// The text of the row's refname; "" when it has none.
const char *postrow_refnametext(const Postrow *row);
// Joins `text` to the row's text after one space (or takes it alone when the
// row's text is empty). False when there is no memory; the row is unchanged.
bool postrow_appendtext(Postrow *row, const char *text);
// Removes trailing carriage returns and line feeds in place.
void postrow_trimlineends(char *text);
