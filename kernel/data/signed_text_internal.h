// The global receiver's messages "dictionarytosignedtext" (key text,
// dictionary, handle) and "signedtexttodictionary" (key text, text, length,
// &dictionary), which pass their arguments on to the signed-text functions.
#pragma once

#include "kiv_class.h"

void jcrypto_receivermethods(t_kivclass *c);
