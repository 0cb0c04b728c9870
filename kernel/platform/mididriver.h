// The name of this platform's own MIDI driver: the driver module that the
// MIDI layer falls back on when its folder holds none, and the driver that
// port requests without a driver name go to.
#pragma once

#define PLATFORM_MIDIDRIVER_NAME "alsaseq"
