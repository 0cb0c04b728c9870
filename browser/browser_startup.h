// The file browser's start-up: its classes take their places in the
// patcher model's class set-up.
#pragma once

void browser_startup(void);
