// Where the program's folders live on Linux: the user's home, Desktop and
// Documents (XDG user folders), the application-support folder, the shared
// folder, the folder of the executable, the boot volume's name and the mount
// points that stand for other volumes. Every answer is read afresh, so that a
// change of HOME or of the XDG variables (tests point them at a scratch
// folder) takes effect at once.
#pragma once

#include <string>

// The name the program gives to the root file system "/" in its absolute
// path names ("Root:/home/me/a.txt").
const char *userfolders_bootvolume();

// $HOME when it is an absolute path, else the password database's home.
std::string userfolders_home();
// The XDG user folder of `key` ("DESKTOP", "DOCUMENTS"): the environment
// variable XDG_<key>_DIR, else the entry of user-dirs.dirs, else
// $HOME/<fallback>.
std::string userfolders_xdg(const char *key, const char *fallback);
std::string userfolders_desktop();
std::string userfolders_documents();
// $XDG_CONFIG_HOME when absolute, else $HOME/.config.
std::string userfolders_appsupport();
// $XDG_CACHE_HOME when absolute, else $HOME/.cache.
std::string userfolders_cache();
// Whether `path` (an absolute path) lies inside the application-support or
// the cache folder, where the program keeps what is the user's alone: its
// folders are made 0700 there and its files 0600.
bool userfolders_isprivate(const std::string &path);
// Makes `path` and every missing folder above it with mode 0700; 0, or the
// system's error number.
int userfolders_makeprivate(const std::string &path);
// The folder shared by all users.
std::string userfolders_shared();

// The running executable (resolved /proc/self/exe) and its folder.
std::string userfolders_executable();
std::string userfolders_executable_dir();

// The program's reverse-domain identifier; its last component names the
// private temporary folder.
const char *userfolders_bundleidentifier();

// The mount point standing for the volume `name`: a mount point whose last
// component is `name`, preferring the removable-media folders; empty when
// none is mounted.
std::string userfolders_mountpoint(const char *name);
