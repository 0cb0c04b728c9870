// The plug-in scanner's progress pipe: the pair of FIFOs "<base>_in" (the
// scanner writes its lines there) and "<base>_out", where <base> is
// "__KivPlugInScanner__" in a folder of the user's own (mode 0700): in
// $XDG_RUNTIME_DIR when that is the user's private folder, else in the
// user's cache folder. Another user can neither make the names first, read
// the lines (the user's plug-in paths) nor remove the pipe.
#pragma once

#include <string>

// The folder that holds the pipe (it may not exist yet).
std::string scannerpipe_folder();

// For the launcher, before it starts the scanner: makes the folder (0700)
// when missing, closes it again when it is the user's and open to others,
// and makes both FIFOs afresh (0600). The base name, or empty with the
// reason in `why` (a folder or name of another user, a link).
std::string scannerpipe_make(std::string *why = nullptr);

// For the scanner: the base name when the folder is the user's own and
// closed to others and both FIFOs are the user's FIFOs; else empty.
std::string scannerpipe_find();
