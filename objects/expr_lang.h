// The expression language of expr and if: expression text compiled into a
// flat array of nodes in prefix order, and the evaluator that walks it.
#pragma once

#include "objects/objects.h"

namespace objects
{

// Node and token types.
enum : t_atom_long {
    EX_END = 0,
    EX_INT = 1,
    EX_FLOAT = 2,
    EX_OP = 3,
    EX_NAME = 4, // identifier, lexer only
    EX_TABLE = 5,
    EX_FUNC = 6,
    EX_SYM = 7,
    EX_QUOTED_SINLET = 8,
    EX_PAREN = 9,    // matching pass only
    EX_BRACKET = 16, // matching pass only
    EX_IINLET = 17,
    EX_FINLET = 18,
    EX_SINLET = 19,
    EX_SIGINLET = 20,
};

// Operator codes: precedence in the upper 16 bits.
enum : t_atom_long {
    OP_SEMI = 0x10001,
    OP_COMMA = 0x20002,
    OP_LOR = 0x30003,
    OP_LAND = 0x40004,
    OP_BOR = 0x50005,
    OP_BXOR = 0x60006,
    OP_BAND = 0x70007,
    OP_NE = 0x80008,
    OP_EQ = 0x80009,
    OP_GE = 0x9000a,
    OP_GT = 0x9000b,
    OP_LE = 0x9000c,
    OP_LT = 0x9000d,
    OP_SR = 0xa000e,
    OP_SL = 0xa000f,
    OP_SUB = 0xb0010,
    OP_ADD = 0xb0011,
    OP_MOD = 0xc0012,
    OP_DIV = 0xc0013,
    OP_MUL = 0xc0014,
    OP_NEG = 0xd0015,
    OP_NOT = 0xd0016, // "~"
    OP_LNOT = 0xd0017,
    OP_RBRACKET = 0xe0018,
    OP_LBRACKET = 0xe0019,
    OP_RPAREN = 0xe001a,
    OP_LPAREN = 0xe001b,
};

struct t_exfunc;
struct t_exnode;

struct t_exnode {
    union {
        t_atom_long i;
        double f;
        t_symbol *s;
        const t_exfunc *fn;
        t_exnode *close; // groups: the closing token
        char *name;      // identifiers while lexing
    } v;
    t_atom_long type;
};

// A value: the word is read by its type (integer, float, symbol).
struct t_exvalue {
    union {
        t_atom_long i;
        double f;
        t_symbol *s;
    } v;
    t_atom_long type;
};

constexpr int kExInlets = 9;

// What one compiled expression keeps: the inlet types its variables
// declare, their current values, and the node array.
struct t_exstate {
    t_atom_long inlettype[kExInlets]; // 0 unused, or EX_IINLET ... EX_SIGINLET
    t_exvalue inlet[kExInlets];
    t_exnode *nodes;
};

// A function of the language; false after an error it has posted.
using t_exfn = bool (*)(t_object *x, t_exvalue *argv, t_exvalue *result);

struct t_exfunc {
    const char *name;
    t_exfn fn;
    long argc;
};

// The function table, ended by a row with a null name.
extern const t_exfunc g_ex_funcs[];

// Compiles text into st (which must be zeroed before the first call). 0 on
// success; otherwise every error has been posted on x and st holds no nodes.
int ex_new(t_object *x, const char *text, t_exstate *st);
void ex_free(t_exstate *st);
// Posts the nodes up to the end node as text.
void ex_print(t_object *x, const t_exnode *nodes);
// Evaluates the subexpression at node into result; the node after it, or
// null after an error (already posted). Allocates nothing.
const t_exnode *ex_eval(t_object *x, const t_exstate *st, const t_exnode *node, t_exvalue *result);

} // namespace objects
