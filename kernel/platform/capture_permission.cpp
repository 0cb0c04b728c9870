/*
 * Answers authorised for either media type and never calls back.
 */
#include "kernel/platform/capture_permission.h"

long platform_capture_status(long)
{
    return 3;
}

long platform_capture_request(long, void (*)(void *, long), void *)
{
    return -1;
}
