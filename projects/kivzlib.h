// The zip class "kivzlib" (namespace without boxes): its message "unzip"
// with the full path of a zip file and of a destination folder unpacks the
// archive there and answers 0; "getfilelist" gives the entry names,
// "getfiledata" one entry's bytes, "zipext" zips a folder to a name with a
// suffix added. An archive with a member that could leave its folder is
// refused by all of them, as is one whose members share their bytes or would
// unpack to far more than its size (a hundred times, at least 16 MB, at most
// 4 GB): the console says which entry and why.
#pragma once

#include <string>
#include <vector>

void kivzlib_initclass(void);
// The same as the message: 0 when every member was written. A refusal is
// posted naming the archive as `shown` (its path when null).
long kivzlib_unzip(const char *zipfile, const char *destfolder, const char *shown = nullptr);
// Zips the folder (a full path) into `zipfile`, members named from the
// folder's own name down, stored without compression; links are left out.
// 0 when written.
long kivzlib_zip(const char *folder, const char *zipfile);
// The entry names, folders ending in "/"; false when the archive is refused.
bool kivzlib_filelist(const char *zipfile, std::vector<std::string> &names);
// The bytes of the file entry of that name; false when there is none.
bool kivzlib_filedata(const char *zipfile, const char *entry, std::vector<unsigned char> &bytes);
