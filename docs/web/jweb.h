// The web box `jweb`: a web page inside a patcher. Each patcher view that
// shows the box holds one web component over the box's rectangle; a locked
// view shows the page, an unlocked one a grey placeholder with the address
// and title. The box keeps its own history, answers the find bar and the
// editing commands, and turns the program's link schemes into messages.
#pragma once

#include "kiv.h"
#include "kiv_jbox.h"
#include "kiv_linklist.h"

#include <cstddef>
#include <string>

class MyWebComponent;

struct t_jweb {
    t_jbox b;
    void *outlet;
    t_symbol *url;
    t_symbol *shownurl;
    t_symbol *title;
    t_linklist *components;
    char command;
    char scrollbars;
    char res_report;
    char autosize;
    double margins[2];
    // history (jweb_history.cpp)
    t_linklist *entries;
    t_linklist *stack;
    t_atom_long position;
    char record;
    t_symbol *prevurl;
    t_symbol *prevtitle;
    t_symbol *pendingurl;
    char patcher_title;
    t_symbol *patcher_title_prefix;
    char enablefind;
    t_object *findview;
    char *findtext;
};

// A visited page: one per address, most recent first.
struct t_jweb_history {
    t_object ob;
    t_symbol *url;
    t_symbol *title;
    t_atom_long views;
    t_atom_long last_access;
};

// Registers "jweb" in the box name space, then the history entries' class.
void jweb_initclass(void);

// ---- history
void jweb_history_init(void);
// Records one visit of `address` (writable, room for one more character:
// an address of at most two "/" gains a trailing one) with `title`.
t_jweb_history *jweb_history_add(t_jweb *x, char *address, t_symbol *title);
void jweb_history_pushtostack(t_jweb *x, t_jweb_history *entry);
void jweb_history_canback(t_jweb *x, char *result);
void jweb_history_canforward(t_jweb *x, char *result);
t_symbol *jweb_history_back(t_jweb *x);
t_symbol *jweb_history_forward(t_jweb *x);
void jweb_history_get(t_jweb *x);
void jweb_history_write(t_jweb *x, t_symbol *s, long argc, t_atom *argv);
short jweb_history_getpath(void);
// Frees the entry list with its entries and the stack.
void jweb_history_free(t_jweb *x);

// ---- page links
// Only pages read from files (or no page) may send "kiv:" links to the
// global receiver; a page from the network may not.
bool jweb_isremote(t_symbol *address);
// The wrapper's link callback: kind 0 "kiv:", 1 "kivmessage:"; releases text.
void jweb_kivurlcallback(void *box, int32_t kind, char *text);
void jweb_dokivmessage(void *outlet, t_symbol *scheme, const char *text);
// One atom from one piece of a link: 1, or 0 for the empty text.
long make_atom(t_atom *a, const char *text);
void jweb_dorefwindowsearch(t_jweb *x, const char *url, const char *text);

// At most `limit` bytes of `text`, cut on a character boundary.
std::string jweb_cuttext(const char *text, size_t limit);

// The read that the box's messages defer to.
void jweb_doread(t_jweb *x, t_symbol *address);

// The box's halves of the wrapper's callbacks.
void jweb_titlecallback(t_jweb *x, const char *title);
void jweb_resourcecallback(t_jweb *x, long total, long completed, long failed);
void jweb_historycallback(t_jweb *x, const char *address);
void jweb_errorcallback(t_jweb *x, const char *message);
