// The web-view helper process: one WebKitGTK view in a GtkPlug, whose X
// window the program embeds in its own window. It reports the page's events
// over the socket it is given (fd 3) and carries out the program's commands;
// every decision (navigation, context menu) is asked of the program.
//
//   kivwebhelper            runs on the socket at fd 3
//
// The program decides; this process only translates between the frames and
// the engine, so that a page that misbehaves can at worst take this process
// down, never the program.
#include "kernel/platform/web_frames.h"

#include <glib-unix.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace
{

using kivweb_frames::send_frame;

int s_fd = 3;
WebKitWebView *s_view = nullptr;
kivweb_frames::FrameReader s_reader;
// Frames that arrived while a synchronous wait was looking for another one.
std::deque<std::string> s_pending;
std::map<long, WebKitPolicyDecision *> s_decisions;
long s_nextdecision = 1;
bool s_scriptinstalled = false;
// The title reported during the current load: the program hears a page's
// title before the end of its load, as the older engine told it.
std::string s_sentitle;
// A failed load ends as well; its end is not a page's end.
bool s_failed = false;
// Script messages above this are dropped here: the page gets its answer,
// the program never sees the text.
constexpr size_t k_max_script_text = 64 * 1024;

void send(const std::vector<std::string> &fields)
{
    if (getenv("KIVWEB_TRACE"))
        fprintf(stderr, "HELPER> %s\n", kivweb_frames::join(fields).substr(0, 100).c_str());
    if (!send_frame(s_fd, fields))
        gtk_main_quit();
}

std::string uri_of_view()
{
    const char *u = webkit_web_view_get_uri(s_view);
    return u ? u : "";
}

// Reads what is there without blocking; false at the end of the stream.
bool fill()
{
    char buf[65536];
    const ssize_t n = ::recv(s_fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0)
        return false;
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    s_reader.feed(buf, size_t(n));
    return true;
}

// Waits up to `ms` for a frame whose first field is `kind`; other frames
// are kept for the main loop.
bool wait_for(const char *kind, int ms, std::vector<std::string> &out, size_t fields)
{
    const gint64 deadline = g_get_monotonic_time() + gint64(ms) * 1000;
    for (;;) {
        std::string payload;
        while (s_reader.next(payload)) {
            auto f = kivweb_frames::split(payload, fields);
            if (!f.empty() && f[0] == kind) {
                out = f;
                return true;
            }
            s_pending.push_back(payload);
        }
        const gint64 left = deadline - g_get_monotonic_time();
        if (left <= 0 || s_reader.broken)
            return false;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s_fd, &set);
        timeval tv{long(left / 1000000), long(left % 1000000)};
        if (select(s_fd + 1, &set, nullptr, nullptr, &tv) > 0 && !fill())
            return false;
    }
}

// Runs the engine's loop until `done` is set or `ms` pass.
void spin_until(bool &done, int ms)
{
    const gint64 deadline = g_get_monotonic_time() + gint64(ms) * 1000;
    while (!done && g_get_monotonic_time() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(2000);
}

// ---------------------------------------------------------------- page events

// The address of the page last committed: a change of its fragment alone,
// while nothing loads, is a move within the page (other changes of the
// address follow loads, failed ones among them).
std::string s_pageuri;

std::string eval_sync(const std::string &js);

gboolean on_decide_policy(WebKitWebView *, WebKitPolicyDecision *decision, WebKitPolicyDecisionType type,
                          gpointer)
{
    // A response the view cannot show would be saved as a download: it is
    // dropped instead, as every download is.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
            return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto *nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction *action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest *request = webkit_navigation_action_get_request(action);
    const char *uri = webkit_uri_request_get_uri(request);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // A page that opens a new window opens it in place: the program loads it.
        send({"newwindow", uri ? uri : ""});
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    gchar *scheme = g_uri_parse_scheme(uri ? uri : "");
    const long id = s_nextdecision++;
    g_object_ref(decision);
    s_decisions[id] = decision;
    send({"policy", std::to_string(id), scheme ? scheme : "", uri ? uri : ""});
    g_free(scheme);
    return TRUE;
}

void on_load_changed(WebKitWebView *, WebKitLoadEvent event, gpointer)
{
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        s_sentitle.clear();
        s_failed = false;
        send({"start"});
        break;
    case WEBKIT_LOAD_COMMITTED:
        s_pageuri = uri_of_view();
        send({"windowobject"});
        break;
    case WEBKIT_LOAD_FINISHED:
        if (s_failed)
            break;
        // The view's title property may follow the end of the load: the
        // document's own title is asked for first.
        if (s_sentitle.empty()) {
            const std::string t = eval_sync("document.title");
            // The property may have come while the answer was awaited.
            if (!t.empty() && s_sentitle.empty()) {
                s_sentitle = t;
                send({"title", uri_of_view(), t});
            }
        }
        send({"finish", uri_of_view()});
        break;
    default:
        break;
    }
}

gboolean on_load_failed(WebKitWebView *, WebKitLoadEvent, gchar *uri, GError *error, gpointer)
{
    // The program's numbering: a cancelled load (or one the policy stopped)
    // is -999, a plug-in taking the load over 204 of the engine's domain.
    s_failed = true;
    long code = error ? error->code : 0;
    std::string domain = "KivWebNetwork";
    if (error && error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED)
        code = -999;
    else if (error && error->domain == WEBKIT_POLICY_ERROR &&
             error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)
        code = -999;
    else if (error && error->domain == WEBKIT_PLUGIN_ERROR &&
             error->code == WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD) {
        domain = "WebKitErrorDomain";
        code = 204;
    }
    send({"fail", domain, std::to_string(code), uri ? uri : "",
          error && error->message ? error->message : "failed"});
    return TRUE;
}

void on_title(GObject *, GParamSpec *, gpointer)
{
    const char *t = webkit_web_view_get_title(s_view);
    if (t && *t && s_sentitle != t && webkit_web_view_is_loading(s_view)) {
        s_sentitle = t;
        send({"title", uri_of_view(), t});
    } else if (t && *t && s_sentitle != t) {
        // A title a script sets after the load.
        s_sentitle = t;
        send({"title", uri_of_view(), t});
    }
}

std::string before_fragment(const std::string &u)
{
    return u.substr(0, u.find('#'));
}

void on_uri(GObject *, GParamSpec *, gpointer)
{
    const std::string now = uri_of_view();
    if (webkit_web_view_is_loading(s_view) || now == s_pageuri ||
        before_fragment(now) != before_fragment(s_pageuri))
        return;
    s_pageuri = now;
    const char *t = webkit_web_view_get_title(s_view);
    send({"samepage", now, t ? t : ""});
}

void on_resource_finished(WebKitWebResource *, gpointer)
{
    send({"resdone"});
}

void on_resource_failed(WebKitWebResource *, GError *, gpointer)
{
    send({"resfail"});
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
void on_resource_started(WebKitWebView *, WebKitWebResource *resource, WebKitURIRequest *, gpointer)
{
    send({"resstart"});
    g_signal_connect(resource, "finished", G_CALLBACK(on_resource_finished), nullptr);
    g_signal_connect(resource, "failed", G_CALLBACK(on_resource_failed), nullptr);
}
G_GNUC_END_IGNORE_DEPRECATIONS

// The program's numbering of menu items (that of the older engine
// interface); items it has no number for keep a number above the filtered
// range, custom items count as "other".
uint32_t legacy_tag(WebKitContextMenuAction a)
{
    static const std::pair<WebKitContextMenuAction, uint32_t> k_tags[] = {
        {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, 1},
        {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, 2},
        {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, 3},
        {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, 4},
        {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, 5},
        {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, 6},
        {WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, 7},
        {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD, 8},
        {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, 9},
        {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, 10},
        {WEBKIT_CONTEXT_MENU_ACTION_STOP, 11},
        {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, 12},
        {WEBKIT_CONTEXT_MENU_ACTION_COPY, 13},
        {WEBKIT_CONTEXT_MENU_ACTION_CUT, 14},
        {WEBKIT_CONTEXT_MENU_ACTION_PASTE, 15},
        {WEBKIT_CONTEXT_MENU_ACTION_CUSTOM, 19},
    };
    for (auto [action, tag] : k_tags)
        if (action == a)
            return tag;
    return 1000 + uint32_t(a);
}

gboolean on_context_menu(WebKitWebView *, WebKitContextMenu *menu, GdkEvent *, WebKitHitTestResult *,
                         gpointer)
{
    GList *items = webkit_context_menu_get_items(menu);
    std::vector<std::string> fields = {"menu"};
    std::vector<WebKitContextMenuItem *> all;
    for (GList *l = items; l; l = l->next) {
        auto *item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
        all.push_back(item);
        fields.push_back(std::to_string(legacy_tag(webkit_context_menu_item_get_stock_action(item))));
    }
    send(fields);
    std::vector<std::string> reply;
    if (!wait_for("menukeep", 1000, reply, 100000))
        return TRUE; // no answer: no menu
    std::vector<uint32_t> kept;
    for (size_t i = 1; i < reply.size(); i++)
        kept.push_back(uint32_t(std::strtoul(reply[i].c_str(), nullptr, 10)));
    // Keep items in order whose tag is among the kept ones, each once.
    for (WebKitContextMenuItem *item : all) {
        const uint32_t tag = legacy_tag(webkit_context_menu_item_get_stock_action(item));
        bool keep = false;
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (*it == tag) {
                kept.erase(it);
                keep = true;
                break;
            }
        if (!keep)
            webkit_context_menu_remove(menu, item);
    }
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

void on_script_message(WebKitUserContentManager *, WebKitJavascriptResult *result, gpointer)
{
    JSCValue *v = webkit_javascript_result_get_js_value(result);
    gchar *text = v ? jsc_value_to_string(v) : nullptr;
    if (text && std::strlen(text) <= k_max_script_text)
        send({"script", "exec", text});
    g_free(text);
}

// ---------------------------------------------------------------- commands

std::string script_source(const std::string &name)
{
    // The answer is the script object's constant; the call itself goes to
    // the program, cut to a size it accepts.
    return "(function(){var o={exec:function(a){try{window.webkit.messageHandlers.kivscript.postMessage("
           "String(a).slice(0," +
           std::to_string(k_max_script_text) + "));}catch(e){}return \"A String\\n\";}};window['" + name +
           "']=o;})();";
}

void eval(const std::string &js, GAsyncReadyCallback done, gpointer data)
{
    webkit_web_view_evaluate_javascript(s_view, js.c_str(), gssize(js.size()), nullptr, nullptr, nullptr,
                                        done, data);
}

struct EvalWait {
    bool done = false;
    std::string value;
};

void eval_done(GObject *, GAsyncResult *res, gpointer data)
{
    auto *w = static_cast<EvalWait *>(data);
    GError *error = nullptr;
    JSCValue *v = webkit_web_view_evaluate_javascript_finish(s_view, res, &error);
    if (v) {
        gchar *t = jsc_value_to_string(v);
        w->value = t ? t : "";
        g_free(t);
        g_object_unref(v);
    }
    if (error)
        g_error_free(error);
    w->done = true;
}

std::string eval_sync(const std::string &js)
{
    EvalWait w;
    eval(js, eval_done, &w);
    spin_until(w.done, 1000);
    return w.value;
}

struct FindWait {
    bool done = false;
    bool found = false;
};
FindWait *s_findwait = nullptr;

void on_found(WebKitFindController *, guint, gpointer)
{
    if (s_findwait) {
        s_findwait->found = true;
        s_findwait->done = true;
    }
}

void on_not_found(WebKitFindController *, gpointer)
{
    if (s_findwait)
        s_findwait->done = true;
}

void command(const std::string &payload)
{
    if (getenv("KIVWEB_TRACE"))
        fprintf(stderr, "HELPER< %s\n", payload.substr(0, 100).c_str());
    const std::vector<std::string> f = kivweb_frames::split(payload, 4);
    const std::string &c = f[0];
    const auto arg = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
    if (c == "load") {
        webkit_web_view_load_uri(s_view, arg(1).c_str());
    } else if (c == "html") {
        webkit_web_view_load_html(s_view, arg(1).c_str(), nullptr);
    } else if (c == "reload") {
        webkit_web_view_reload(s_view);
    } else if (c == "stop") {
        webkit_web_view_stop_loading(s_view);
    } else if (c == "decide") {
        auto it = s_decisions.find(std::strtol(arg(1).c_str(), nullptr, 10));
        if (it == s_decisions.end())
            return;
        // No decision is the page staying where it is.
        if (arg(2) == "use")
            webkit_policy_decision_use(it->second);
        else
            webkit_policy_decision_ignore(it->second);
        g_object_unref(it->second);
        s_decisions.erase(it);
    } else if (c == "script") {
        auto *manager = webkit_web_view_get_user_content_manager(s_view);
        if (!s_scriptinstalled) {
            webkit_user_content_manager_add_script(
                manager,
                webkit_user_script_new(script_source(arg(1)).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
            s_scriptinstalled = true;
        }
        eval(script_source(arg(1)), nullptr, nullptr);
    } else if (c == "edit") {
        webkit_web_view_execute_editing_command(s_view, arg(1) == "selectAll"
                                                            ? WEBKIT_EDITING_COMMAND_SELECT_ALL
                                                        : arg(1) == "cut"   ? WEBKIT_EDITING_COMMAND_CUT
                                                        : arg(1) == "paste" ? WEBKIT_EDITING_COMMAND_PASTE
                                                                            : WEBKIT_EDITING_COMMAND_COPY);
    } else if (c == "scroll") {
        eval("window.scrollTo(" + std::to_string(std::atof(arg(1).c_str())) + "," +
                 std::to_string(std::atof(arg(2).c_str())) + ")",
             nullptr, nullptr);
    } else if (c == "search") {
        // search <forward 0/1> <wrap 0/1> <text>
        WebKitFindController *fc = webkit_web_view_get_find_controller(s_view);
        guint32 options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
        if (arg(1) == "0")
            options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
        if (arg(2) == "1")
            options |= WEBKIT_FIND_OPTIONS_WRAP_AROUND;
        FindWait w;
        s_findwait = &w;
        const char *now = webkit_find_controller_get_search_text(fc);
        if (now && arg(3) == now)
            webkit_find_controller_search_next(fc);
        else
            webkit_find_controller_search(fc, arg(3).c_str(), options, G_MAXUINT);
        spin_until(w.done, 1000);
        s_findwait = nullptr;
        send({"reply", w.found ? "1" : "0"});
    } else if (c == "selection") {
        send({"reply",
              eval_sync("(function(){var s=window.getSelection();if(!s||!s.rangeCount)return '0';"
                        "var r=s.getRangeAt(0),c=r.startContainer,p=c.parentNode;"
                        "return ['1',c.nodeType,c.nodeType==1&&c.isContentEditable?1:0,"
                        "p&&p.nodeType==1?1:0,p&&p.nodeType==1&&p.isContentEditable?1:0,"
                        "(c.nodeType==1?(c.textContent||''):r.toString()).length?1:0].join(' ');})()")});
    } else if (c == "source") {
        send({"reply", eval_sync("document.documentElement?document.documentElement.outerHTML:''")});
    } else if (c == "quit") {
        gtk_main_quit();
    }
}

void drain()
{
    std::string payload;
    while (!s_pending.empty()) {
        payload = s_pending.front();
        s_pending.pop_front();
        command(payload);
    }
    while (s_reader.next(payload))
        command(payload);
}

gboolean on_socket(gint, GIOCondition condition, gpointer)
{
    if ((condition & (G_IO_HUP | G_IO_ERR)) && !(condition & G_IO_IN)) {
        gtk_main_quit();
        return FALSE;
    }
    if (!fill() || s_reader.broken) {
        gtk_main_quit();
        return FALSE;
    }
    drain();
    return TRUE;
}

// ---------------------------------------------------------------- the engine's context

// No page saves files: a download (a link with the download attribute, a
// response the view cannot show, a script's blob) is cancelled before it
// chooses where to write.
void on_download(WebKitWebContext *, WebKitDownload *download, gpointer)
{
    webkit_download_cancel(download);
}

// The engine's page process takes a link with the download attribute over
// before anything is asked of this process, and some names (one climbing
// out of a folder) bring it down: such a link's activation is cancelled in
// the page, in a script world of its own that the page's scripts cannot
// reach, registered before any of theirs.
constexpr const char *k_no_download_links = R"js(
(function () {
    function refuse(event) {
        for (var n = event.target; n; n = n.parentNode)
            if (n.nodeType === 1 && n.localName === 'a' && n.hasAttribute('download')) {
                event.preventDefault();
                return;
            }
    }
    window.addEventListener('click', refuse, true);
    window.addEventListener('auxclick', refuse, true);
})();
)js";

// A page process that ended (a page that crashed it) ends its page as a
// failed load, so the box hears it.
gboolean on_web_process_terminated(WebKitWebView *, WebKitWebProcessTerminationReason, gpointer)
{
    send({"fail", "KivWebNetwork", "1", uri_of_view(), "the page's process ended"});
    return FALSE;
}

// The engine's folders hold the pages' cookies, storage and cache: the
// user's alone, also when they were made before.
std::string private_folder(const char *base)
{
    gchar *dir = g_build_filename(base, g_get_prgname(), nullptr);
    g_mkdir_with_parents(dir, 0700);
    g_chmod(dir, 0700);
    std::string out = dir;
    g_free(dir);
    return out;
}

// The engine's web processes run in their sandbox when bubblewrap can make
// one here (it needs user namespaces, which some systems or containers
// refuse): a web process started without working bubblewrap dies at once.
bool sandbox_works()
{
    gchar *bwrap = g_find_program_in_path("bwrap");
    if (!bwrap)
        return false;
    const gchar *argv[] = {
        bwrap,           "--ro-bind",         "/",  "/",         "--unshare-pid", "--unshare-ipc",
        "--unshare-uts", "--die-with-parent", "--", "/bin/true", nullptr};
    gint status = -1;
    const gboolean ran = g_spawn_sync(nullptr, const_cast<gchar **>(argv), nullptr,
                                      GSpawnFlags(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                                      nullptr, nullptr, nullptr, nullptr, &status, nullptr);
    g_free(bwrap);
    return ran && g_spawn_check_wait_status(status, nullptr);
}

WebKitWebContext *make_context()
{
    const std::string data = private_folder(g_get_user_data_dir());
    const std::string cache = private_folder(g_get_user_cache_dir());
    WebKitWebsiteDataManager *manager = WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(),
                     "base-cache-directory", cache.c_str(), nullptr));
    WebKitWebContext *context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    if (sandbox_works())
        webkit_web_context_set_sandbox_enabled(context, TRUE);
    else
        fprintf(stderr, "kivwebhelper: bubblewrap cannot make a sandbox here; web pages run without one\n");
    g_signal_connect(context, "download-started", G_CALLBACK(on_download), nullptr);
    // A "kiv:" address commands the program. As a local scheme, the engine
    // lets only documents of local files navigate to it, judging the frame
    // that navigates: a frame from the network inside a local page is refused
    // before any navigation reaches the program.
    webkit_security_manager_register_uri_scheme_as_local(webkit_web_context_get_security_manager(context),
                                                         "kiv");
    return context;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1)
        s_fd = std::atoi(argv[1]);
    // The engine's own compositing needs a GPU this process may not have;
    // the embedded view draws in software.
    g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(&argc, &argv)) {
        send_frame(s_fd, {"nodisplay"});
        return 2;
    }
    WebKitWebContext *context = make_context();
    WebKitSettings *settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    WebKitUserContentManager *manager = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(manager, "kivscript");
    WebKitUserScript *guard = webkit_user_script_new_for_world(
        k_no_download_links, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, "kivguard", nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, guard);
    webkit_user_script_unref(guard);
    g_signal_connect(manager, "script-message-received::kivscript", G_CALLBACK(on_script_message), nullptr);

    GtkWidget *plug = gtk_plug_new(0);
    s_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                          "user-content-manager", manager, nullptr));
    gtk_container_add(GTK_CONTAINER(plug), GTK_WIDGET(s_view));
    g_signal_connect(s_view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(s_view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(s_view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
    g_signal_connect(s_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
    g_signal_connect(s_view, "notify::title", G_CALLBACK(on_title), nullptr);
    g_signal_connect(s_view, "notify::uri", G_CALLBACK(on_uri), nullptr);
    g_signal_connect(s_view, "resource-load-started", G_CALLBACK(on_resource_started), nullptr);
    g_signal_connect(s_view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
    WebKitFindController *fc = webkit_web_view_get_find_controller(s_view);
    g_signal_connect(fc, "found-text", G_CALLBACK(on_found), nullptr);
    g_signal_connect(fc, "failed-to-find-text", G_CALLBACK(on_not_found), nullptr);
    gtk_widget_show_all(plug);

    send({"window", std::to_string(static_cast<unsigned long>(gtk_plug_get_id(GTK_PLUG(plug))))});
    g_unix_fd_add(s_fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_socket, nullptr);
    gtk_main();
    return 0;
}
