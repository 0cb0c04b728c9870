// Why the forwarding library, through which externals built against it reach
// the program, cannot be used. The binding that looks for the library
// records the reason; the external loader gives it when it refuses such an
// external.
#pragma once

// Keeps the reason ("" once the library is bound, or before it is looked for).
void external_setforwardingerror(const char *reason);
// The reason kept, never null.
const char *external_forwardingerror(void);
