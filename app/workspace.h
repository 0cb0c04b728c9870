// The class `workspace` (in nobox): created by name, sent "revealinfinder"
// with a path id and a file name, and freed, it shows that file selected in
// the desktop's file manager, or the folder itself for an empty name.
#pragma once

void workspace_initclass(void);
