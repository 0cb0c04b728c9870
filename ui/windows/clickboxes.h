// The click area and recoloured SVG boxes of the tool windows.
#pragma once

void clickscreen_initclass(void);
void svgcolor_initclass(void);
