// Stand-in for the system's debugger-message call, which shows a Pascal
// string to an attached debugger or in the system log.
#pragma once

// Writes the Pascal string (length byte, then that many bytes) as one line.
void platform_debugstr(const unsigned char *pascal);
