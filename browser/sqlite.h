// The database classes "sqlite" and "sqlite_result" (namespace without
// boxes) over the system's SQLite library, and the view class they make.
#pragma once

void sqlite_initclass(void);
