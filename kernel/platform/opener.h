// Opening addresses, documents and folders with the desktop's own programs,
// and showing a file in the desktop's file manager. Nothing goes through a
// shell: the desktop's opener ("xdg-open") is started from an argument
// vector with the address or path as one argument, its standard streams
// closed to the program's, and it is reaped by a thread that waits for that
// child alone, so no other child of the program is taken from its owner.
#pragma once

#include <string>

// An address the opener may be handed: "http:" or "https:" with a host, or
// "file:", made only of the characters an address may hold, its percent
// escapes well formed (bytes above 127 pass, as in international addresses).
bool opener_wellformed_url(const char *url);

// The "file://" address of an absolute path, every byte outside the
// unreserved characters and '/' percent-escaped.
std::string opener_fileurl(const std::string &path);

// Opens `what`: a well-formed address (above), or the absolute path of an
// existing document or folder. 0 when the opener was started; -2 when `what`
// is neither (`why` says which); -1 when no opener could be started (`why`
// says so). An opener that starts and then fails says why in the console.
int opener_open(const char *what, std::string *why = nullptr);

// Shows the file or folder at the absolute path `path` selected in the
// desktop's file manager, through the session bus's file-manager interface
// ("org.freedesktop.FileManager1" ShowItems) where there is one, else by
// opening the folder that holds it. 0 when it is under way; -2 for a path
// that is not absolute or names nothing (`why` says which). What fails
// afterwards is said in the console.
int opener_reveal(const char *path, std::string *why = nullptr);
