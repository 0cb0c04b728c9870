/*
 * Holds the one hook table, zero-filled, so each hook starts out absent.
 */
#include "kernel/files/path_services.h"

path_services *path_services_get()
{
    static path_services s_services{};
    return &s_services;
}
