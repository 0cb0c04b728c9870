// What the kernel posted, as the suites read it: the texts of the console
// rows queued since the last drain, oldest first (the rows are freed).
#pragma once

#include "kernel/console/postqueue.h"

#include <string>
#include <vector>

inline std::vector<std::string> drain_lines()
{
    std::vector<std::string> lines;
    for (Postrow *r : postqueue_console().drain()) {
        lines.push_back(r->text);
        postrow_free(r);
    }
    return lines;
}
