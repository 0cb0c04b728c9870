// The click area, close button, recoloured SVG, line, text, panel and square
// bar boxes of the tool windows.
#pragma once

void clickscreen_initclass(void);
// "radiogroup": a check box (the panels' switches) whose "value" a click
// turns over, sent from its outlet and told to whoever listens ("modified").
void radiogroup_initclass(void);
// "rslider": a range slider of two values (low, high) within min .. min +
// size - 1, sent as a list and told ("modified") when a drag moves an end.
void rslider_initclass(void);
void svgcolor_initclass(void);
void closebutton_initclass(void);
void rectbar_initclass(void);
// "tarn.line": a rule of the colour `linecolor` and the width `border`.
void linebox_initclass(void);
// "tarn.text": one line of `text` in `textcolor`, `fontname`, `fontsize` and
// `fontface` ("bold" or regular).
void textbox_initclass(void);
// "panel": a rectangle filled with `bgcolor`, its corners rounded by
// `rounded`, framed by `border` in `bordercolor`.
void panelbox_initclass(void);
