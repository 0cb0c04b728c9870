// The search server of the drawer's search page, built into the program:
// the box "searchserverscript" speaks as the server script would ("script
// start <database> <port> --from-kiv <extra>", answered with "port N" on its
// left outlet) and answers the page's "GET /search?q=<text>" on the local
// machine with the object classes whose names hold the text.
#pragma once

#include <string>
#include <vector>

struct _object;

// Registers the "searchserverscript" box class (once).
void searchserver_initclass(void);

namespace sidebarsearch
{

struct Found {
    std::string name, kind;
};

// The names holding `text` (any case), those starting with it first, then
// in order; at most `limit`.
std::vector<Found> matches(const std::vector<std::string> &names, const std::string &text, size_t limit);

// The reply to one HTTP request of the page: status line, headers and body.
// `names` are what is searched.
std::string reply(const std::string &request, const std::vector<std::string> &names);

} // namespace sidebarsearch
