// The box menus of receive and send boxes, installed over each class's own
// stand-ins once that class exists.
#pragma once

void receive_ui_initclass(void);
void send_ui_initclass(void);
