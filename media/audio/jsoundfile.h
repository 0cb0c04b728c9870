// The sound-file object: reads and writes sound files through the toolkit's
// audio formats and plays one as a pull-style stream of blocks. Outside
// audio objects and the file browser make it by name ("nobox", "jsoundfile")
// and call its methods directly.
#pragma once

// Registers the class; run once by the patcher model's start-up.
void jsoundfile_initclass(void);
