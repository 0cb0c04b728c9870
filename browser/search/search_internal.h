// The browser search's own pieces, shared with the browser library and its
// suites.
#pragma once

#include "kiv.h"
#include "kiv_browsersearch.h"
#include "projects/packages.h"

#include "kernel/files/loader_filetypes.h"

#include <string>
#include <vector>

// The status filter every file search opens with.
std::string unibrowser_search_statusfilter();
// The whole SQL text of a browser search, the values of its placeholders,
// its normalised text and elements: 0, or -1 when the search writes no
// condition.
t_kiv_err unibrowser_search_buildquery(const char *text, std::string &sql, std::vector<std::string> &params,
                                       std::string &optimized, struct _dictionary *elements);
// Runs an SQL text with the values of its placeholders through the facade.
t_kiv_err unibrowser_search_run(const std::string &sql, const std::vector<std::string> &params,
                                t_db_result **result);
// Draws the object of the day from rows of name and description, seeded by
// the given time, taking the first drawn row that has an example.
void unibrowser_search_ootd_pick(t_db_result *rows, struct _dictionary *d, unsigned long seed,
                                 long (*hasexample)(const char *name));
// The name of the package whose "collections" folder this is.
std::string unibrowser_search_packagename(int16_t collectionsfolder);
// The SQL and values of a completion (mode 0 or 1: 0; mode 2 needs no SQL:
// 1; else -1), and the word being completed.
t_kiv_err unibrowser_search_autocomplete_buildquery(long mode, const char *text, std::string &sql,
                                                    std::vector<std::string> &params, std::string &word);
// The SQL and values of a snippet search: 0, or -1 without an id or a text.
t_kiv_err unibrowser_search_snippets_buildquery(long id, const char *text, long exact, std::string &sql,
                                                std::vector<std::string> &params);
// Where the last collection lookup looked ("user", "factory", "package"),
// in order.
const std::vector<std::string> &unibrowser_search_collection_places(void);
