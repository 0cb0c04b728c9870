// What the object system's start-up needs of the list: its class record, to
// register it once the namespaces exist.
#pragma once

#include "kiv_types.h"

// The class "linklist"; null before linklist_initclass.
t_kivclass *linklist_class();
