// The atoms the toolkit asks for only when they already exist.
#pragma once

// Makes, on the display that DISPLAY names, every atom the toolkit looks up
// without creating it, and keeps the connection open for the life of the
// process. With no window manager nobody else makes them, and the toolkit
// then sends an atom of 0 in its first property change: the X server answers
// BadAtom and the default error handler ends the program. The open
// connection keeps a server that resets after its last client from dropping
// them again. Call it before the toolkit opens its own connection; it does
// nothing without a display and nothing the second time.
void windows_seed_atoms();
