// Services of the audio side (sound files, the signal chain, plug-in
// hosting) that the file objects and the drop-to-create table call. The
// audio subsystem installs its table once (audio_services_set); until then
// no sound file can be read.
//
// The signal chain itself is reached by message, not through this table:
// patchers send "refpatcher", "derefpatcher" and "getcpuusage_forpatcher"
// to their chain object and make a "mixerpatcherowner" by class name, which
// answer nothing while those classes are missing.
#pragma once

#include "kiv_path.h"

struct t_audio_services {
    // Reads a sound file's header: its channel count into *channels. Nonzero
    // when the file cannot be read.
    long (*soundfile_info)(const char *name, short path, t_fourcc type, long *channels);
};

void audio_services_set(const t_audio_services *s);

// Without the audio subsystem every sound file is unreadable (nonzero) and
// *channels is left alone.
long soundfile_info(const char *name, short path, t_fourcc type, long *channels);
