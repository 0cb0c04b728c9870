// Services of the application shell that the loader calls: the
// recent-files list. The shell installs its table once
// (app_services_set); until then there is no recent-files list to offer a
// file to.
#pragma once

#include "kiv_types.h"

struct t_app_services {
    void (*recent_add)(const char *name, short path); // offers a file to the recent-files list
};

void app_services_set(const t_app_services *s);

// Without the application shell nothing is remembered.
void app_recent_add(const char *name, short path);
