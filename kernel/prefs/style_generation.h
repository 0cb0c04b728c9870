// A count of the changes that can alter what an attribute resolves to
// through the style chain (a value set on a box, a patcher or a style, a
// local flag, a named style chosen, a style made, stored or removed, a
// patcher's or box's font written), so that what caches a resolved value
// (the text fields' fonts) can tell that it is still true with one compare.
#pragma once

// The count now; it only grows.
unsigned long style_generation(void);

// Called by everything that changes what the style chain answers.
void style_generation_bump(void);
