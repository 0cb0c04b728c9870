// Internals of message buffers shared by the message-text files: the storage
// rules and the services of other layers that buffers call.
#pragma once

#include "kiv_binbuf.h"

// Function pointers travel through the untyped `method` type; going through
// void (*)() keeps the compiler from warning about each cast.
template <class F> inline method msgtext_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}
template <class F> inline F msgtext_fn(method m)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(m));
}

// Semicolons and commas are the only atoms stored without a value. The type
// byte is the atom's code cut to 8 bits, so the rule is applied to the byte.
inline bool binbuf_hasvalue(unsigned char type)
{
    return type != A_SEMI && type != A_COMMA;
}

// The binary message-file format of old patchers, served by the layer that
// reads and writes old binary patcher files. Each function posts its own
// errors, naming the file.
struct binbuf_binaryformat {
    // Empties b and appends each atom of the binary file with
    // binbuf_insq(b, 1, &atom, 1, 1): 0; 1 when the file cannot be read, is of
    // the refused older layout or does not fit in memory; -1 for a header
    // that is not accepted.
    short (*read)(t_binbuf *b, const char *name, short path);
    // Writes every atom of b as a binary file of type "kivb": 0 or 1.
    short (*write)(t_binbuf *b, const char *name, short path);
};
// Installed once by the binary format's layer. Until then a binary file can
// be neither read ("%s: error reading file") nor written ("%s: error %d
// creating file"), and both calls fail.
void binbuf_set_binaryformat(const binbuf_binaryformat *format);

// The table maker of the built-in objects: makes a table object from a
// handle of count 8-byte values and returns it, or null (the handle stays
// with the caller). Until it is installed no table is made.
void binbuf_set_tablemaker(void *(*tabfromhandle)(t_handle h, long count));

// eval over a message buffer, with the caller's working buffer of `size`
// atoms. Unlike eval on the bare handle it sees when a receiver changes the
// buffer during the walk, and stops there.
void *binbuf_eval_atoms(t_binbuf *b, short argc, t_atom *argv, void *receiver, t_atom *buffer, long size);

// Message text of a list of atoms with the buffer's rules, appended to out.
// slashflags: SLASH_KEEP_COMMA / SLASH_KEEP_SEMICOLON.
#include <string>
void msgtext_append_atoms(std::string &out, long n, const t_atom *atoms, long slashflags);
// Puts the text into the handle (*texthandle, or a new one when null), sized
// exactly, keeping its lock state. 0, or 1 when it cannot grow (then cut to
// 1 byte and *length 0).
long msgtext_tohandle(const std::string &text, char ***texthandle, long *length);
// The handle as a failed text leaves it: cut to 1 byte (lock state kept),
// *length 0. Returns 1, the failure result of the text calls.
long msgtext_failhandle(char ***texthandle, long *length);
// The rewriting that binbuf_append and atombuf_set apply to each symbol.
void msgtext_rewrite_symbol(t_atom *a);
