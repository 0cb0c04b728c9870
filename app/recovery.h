// Recovery copies: what ending on SIGTERM keeps of the unsaved edits of
// dirty documents, so that nobody has to answer a save question for them.
// They live in the user's cache folder and are named in the console at the
// next start.
#pragma once

#include <string>
#include <vector>

// "$XDG_CACHE_HOME/Kiv/Recovery" (else ~/.cache/Kiv/Recovery).
std::string recovery_folder();

// Writes a copy of every dirty document shown in a window to the recovery
// folder and marks the document clean; answers the files written. A copy is
// written whole or not at all.
std::vector<std::string> recovery_keepdirty();

// Posts one line naming each recovery copy found in the folder.
void recovery_announce();
