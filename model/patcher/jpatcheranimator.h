// The patcher animator inside the patcher model (its API is in
// kiv_jpatcher_api.h).
#pragma once

#include "kiv_jpatcher_api.h"

extern "C" {
// The patcher's animator when it has one; never makes it.
t_jpatcheranimator *jpatcheranimator_find(t_object *patcher);
}
