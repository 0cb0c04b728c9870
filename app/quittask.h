// Quit tasks, the quit request and the alerts (API in kiv_quit.h).
#pragma once

#include "kiv.h"

// Set once an accepted quit has told the application object to quit.
extern char g_kiv_quitaccepted;
// Whether the save question shows its "Save" button disabled.
long wind_savedisabled(void);
