// The unified browser's pieces that its suite checks.
#pragma once

#include "kiv.h"

#include <string>

enum { UNIBROWSER_DOCS = 0, UNIBROWSER_FILE = 1, UNIBROWSER_PMAN = 2 };

// Finds each kind's page set again (updated copy first) and returns the
// kind's base URL, empty when no page set was found.
void unibrowser_computebaseurls(void);
const std::string &unibrowser_baseurl(int kind);
// The full URL of a URL for a kind, and the part after the base.
std::string unibrowser_fullurl(int kind, const char *url, std::string *relative);
// The saved rectangle of a kind (x, y, width, height).
void unibrowser_savedrect(int kind, double rect[4]);
