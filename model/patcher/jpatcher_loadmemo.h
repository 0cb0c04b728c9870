// What a load reads from a patcher again for every box or cord it makes (a
// style attribute resolved through the patcher's chain), kept for the rest
// of the load while nothing in any style chain changed. Outside a load the
// value is read every time.
#pragma once

#include "kernel/prefs/style_generation.h"
#include "kiv.h"
#include "model/document/patcher_load.h"

template <class T> struct t_loadmemo {
    t_object *patcher = nullptr;
    unsigned long generation = 0;
    long serial = 0;
    T value{};
};

template <class T, class Read> T loadmemo_read(t_loadmemo<T> &memo, t_object *patcher, Read read)
{
    const long serial = jpatcher_loadserial();
    if (!serial)
        return read();
    const unsigned long now = style_generation();
    if (memo.serial == serial && memo.patcher == patcher && memo.generation == now)
        return memo.value;
    T value = read();
    memo.patcher = patcher;
    memo.generation = now;
    memo.serial = serial;
    memo.value = value;
    return value;
}
