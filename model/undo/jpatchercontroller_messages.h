// The messages by which the editing controller is reached by name: the
// transaction, undo and redo messages called directly with typed arguments,
// "disableoffset" with one integer, and the direct forms of creating a box,
// connecting two boxes and pasting a dictionary at a point. The edits add
// their own messages beside these (their files' _init functions). Main
// thread.
#pragma once

#include "kiv.h"

KIV_EXTERN_C_BEGIN

void jpatchercontroller_messages_init(t_kivclass *c);

KIV_EXTERN_C_END
