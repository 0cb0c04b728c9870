// Stand-in for the system's capture-device authorisation (microphone and
// camera). Linux asks no permission to record: every status is settled and
// authorised, and a request is never made.
#pragma once

// The authorisation status of a media type (audio when nonzero, else
// video): 0 not determined, 1 restricted, 2 denied, 3 authorised.
long platform_capture_status(long audio);
// Asks the system for access; the answer reaches `answer` on a system
// thread. Here there is nothing to ask, so it is never called. 0 when a
// request was made, -1 when none is needed.
long platform_capture_request(long audio, void (*answer)(void *context, long granted), void *context);
