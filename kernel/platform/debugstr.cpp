#include "kernel/platform/debugstr.h"

#include <cstdio>
#include <unistd.h>

void platform_debugstr(const unsigned char *pascal)
{
    if (!pascal)
        return;
    // One write per message, so that lines from several threads do not
    // interleave; standard error is where a debugger or the system log
    // collects a program's diagnostics here.
    char line[258];
    size_t n = pascal[0];
    for (size_t i = 0; i < n; i++)
        line[i] = static_cast<char>(pascal[1 + i]);
    line[n] = '\n';
    ssize_t ignored = ::write(STDERR_FILENO, line, n + 1);
    (void)ignored;
}
