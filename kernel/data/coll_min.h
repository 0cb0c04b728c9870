// The least "coll" this system needs of its own: named tables of rows of
// atoms, each row keyed by an integer or a symbol, shared by every coll of
// the same name. The shared data is bound to the name symbol, where the
// dict box's coll exchange finds it.
#pragma once

#include "kiv_linklist.h"
#include "kiv_types.h"

// Key flags of a row.
enum { COLL_KEY_INT = 0x1, COLL_KEY_SYM = 0x2 };

// One row; an object of class "coll_row" so that the row list owns it.
struct t_coll_row {
    t_object ob;
    long count;
    int16_t keyflags;
    t_atom_long intkey;
    t_symbol *symkey;
    t_atom *atoms; // count atoms (sysmem block), or null
};

// The shared data of one name ("coll_data"), bound to the name's thing.
struct t_coll_data {
    t_object ob;
    t_symbol *name;   // null for an unnamed coll
    t_linklist *rows; // t_coll_row, in row order; owned
    long refcount;    // colls using it
    char kept;        // stays after the last coll of the name is freed
};

// Sets up "coll" (box), "coll_data" and "coll_row" (nobox). Once, at
// start-up.
void coll_initclass(void);
// The coll data bound to the symbol, or null when its thing is anything
// else (checked by class, so a foreign object is never read as one).
t_coll_data *coll_data_find(t_symbol *name);
