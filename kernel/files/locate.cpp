// Finding a file by name along the search order.

#include "kiv_locate.h"

#include <cstring>

short locatefile_extended(char *, int16_t *, t_fourcc *, const t_fourcc *, short)
{
    return -1;
}

short locatefile_extended_flags(char *, int16_t *, t_fourcc *, const t_fourcc *, short, long)
{
    return -1;
}

short locatefile_extended_flags_internal(char *, int16_t *, t_fourcc *, const t_fourcc *, short, long)
{
    return -1;
}

short locatefilelist(char *, int16_t *, t_fourcc *, const t_fourcc *, short)
{
    return -1;
}

short locatefile(char *, int16_t *, int16_t *)
{
    return -1;
}

short locatefiletype(char *, int16_t *, t_fourcc, t_fourcc)
{
    return -1;
}

short nameinpath(const char *, int16_t *)
{
    return -1;
}
