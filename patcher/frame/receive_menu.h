// The box menu of receive boxes, installed over the receive class's own
// stand-ins once that class exists.
#pragma once

void receive_ui_initclass(void);
