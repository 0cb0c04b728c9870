// The writing side of message text, shared by message buffers and box text:
// how one symbol, dollar symbol or float is spelled so that the lexer reads
// it back as the same atom.
#pragma once

#include "kiv_types.h"

#include <string>

// Appends the symbol's name escaped and, where the lexer would otherwise read
// something else (white space, a number, the empty name), in double quotes.
// slashflags: SLASH_KEEP_COMMA / SLASH_KEEP_SEMICOLON.
void msgtext_append_symbol(std::string &out, const char *name, long slashflags);
// "$" followed by the escaped name (a dollar symbol cannot be quoted: a
// quoted token is never a dollar argument).
void msgtext_append_dollsym(std::string &out, const char *name, long slashflags);
// "%f" with trailing zeros removed and print noise corrected.
void msgtext_append_float(std::string &out, double f);
// How the lexer reads a whole token: not a number, a decimal long, a float
// (digits with one point) or a hexadecimal long ("0x" and hex digits).
enum msgtext_number { msgtext_not_number, msgtext_decimal, msgtext_float, msgtext_hex };
msgtext_number msgtext_number_kind(const char *text, size_t length);
// A whole token (text[length] is its terminator) as the number the lexer
// reads it as: true with the atom set, false when it is no number.
bool msgtext_number_atom(const char *text, size_t length, t_atom *atom);
