// The zip class "kivzlib" (namespace without boxes): its message "unzip"
// with the full path of a zip file and of a destination folder unpacks the
// archive there and answers 0.
#pragma once

void kivzlib_initclass(void);
// The same as the message: 0 when every member was written.
long kivzlib_unzip(const char *zipfile, const char *destfolder);
// Zips the folder (a full path) into `zipfile`, members named from the
// folder's own name down, stored without compression; links are left out.
// 0 when written.
long kivzlib_zip(const char *folder, const char *zipfile);
