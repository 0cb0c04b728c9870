// The secret that proves a remote-object client runs as this user: a server
// that listens writes a fresh random token into a file only the user can
// read, and every client sends it first, on a line of its own, before its
// request. Another account of the machine can reach the port or the pipe
// but cannot read the file, so its connections are refused.
#pragma once

#include <string>

// The folder of the token files: $XDG_RUNTIME_DIR when it is the user's own
// and closed to others, else "<cache folder>/kiv" (made 0700).
std::string kivtoken_folder(void);
// The token file of a server's endpoint ("kft64_8110_LS", "kft64_8110_NP",
// "tcp7400"): "<folder>/<endpoint>.kivtoken"; empty for an endpoint that is
// not a plain name.
std::string kivtoken_path(const std::string &endpoint);
// The endpoint a client address reaches: "kivremote://host:7400" is
// "tcp7400", "kivpipe://name" and a bare local socket name are the name.
std::string kivtoken_endpoint(const std::string &url);

// Makes a fresh token for the endpoint and writes it (mode 0600, replacing
// the file whole). False when no random bytes or no private file could be
// had; the token is then empty.
bool kivtoken_create(const std::string &endpoint, std::string &token);
// The endpoint's token as its file holds it; false when there is no such
// file or it is not the user's own private file.
bool kivtoken_read(const std::string &endpoint, std::string &token);
// Removes the endpoint's file when it still holds this token (a later
// server's file stays).
void kivtoken_remove(const std::string &endpoint, const std::string &token);

// The first line a client sends: "kivtoken <token> <pid> <key>", where the
// key is this process's own random name among the server's peers. Empty
// when the endpoint has no token file.
std::string kivtoken_hello(const std::string &url);

struct t_kivhello {
    std::string token;
    long pid = 0;
    std::string key;
};
// Reads a client's first line; false when it is not one.
bool kivtoken_parsehello(const char *line, t_kivhello &hello);
// Whether the given token is the expected one, in a time that does not
// depend on where they differ.
bool kivtoken_matches(const std::string &given, const std::string &expected);
