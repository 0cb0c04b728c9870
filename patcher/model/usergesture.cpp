// The current user gesture: a press on a box opens one with its id, and
// code that runs inside the press asks whether it is still open (for
// example, to join edits into one undoable step). One gesture at a time,
// on the main thread.
#include "kiv_jpatcher_api.h"

namespace
{
long s_open = 0; // 0: no gesture open
}

void usergesture_begin(long id)
{
    s_open = id;
}

void usergesture_end(void)
{
    s_open = 0;
}

long usergesture_isopen(long id)
{
    return s_open != 0 && s_open == id ? 1 : 0;
}
