// Start-up services: whether this copy of the program is a standalone's
// runtime, the version number, and the start-up folders whose patchers and
// message files are run and whose external objects are loaded.
#pragma once

#include "kiv.h"

#include <functional>

// 1 when a collective named after the program lies in its resources folder;
// computed once.
long single_check();
// Records that the standalone's collective is to be opened.
void single_open();
// Opens it when asked for (deferred from the start-up).
void single_checkappforfiles();
// The standalone's collective name (512 bytes).
void single_filename(char *out);
// The version number with the standalone mark.
void kiv_getversion();

// The files run or loaded.
long startup_load(const char *folder);
void startup_load_from_packages(const char *folder);
long startup_doload(short path);
// The walk of one folder: every file, in the path layer's order, to fn;
// subfolders entered except those named "disabled". The sum of fn's answers.
long startup_walk(short path, const std::function<long(t_fourcc, const char *, short)> &fn);
// Runs or loads one file of a start-up folder by its type; 1 when it did.
long startup_load_one(t_fourcc type, const char *name, short path);
// From the first call, the patchers and message files of the start-up
// folders wait, in the order found, until the second runs them: their boxes
// need the built-in classes, which are registered after the folders are
// walked. External objects load at once.
void startup_hold_files();
void startup_run_held_files();

// Seams: packages and collectives, when their layers exist. Until then
// there are no package folders and no collective is opened.
struct t_startup_services {
    // A list of the path ids of that subfolder of every package.
    long (*package_subpaths)(const char *folder, short *ids, long max);
    // Opens a collective by name from the folder.
    void (*collective_open)(const char *name, short path);
};
void startup_services_set(const t_startup_services *s);
// Forgets what single_check found (tests).
void single_reset();
