/*
 * Runs a small HTTP search over class names on the local machine, controlled by a box object. The
 * "start" message collects the names, hands a copy to a Listener and sends the port it obtained
 * out of `out0`; "stop" or freeing the object ends it. The listener's thread takes one client at a
 * time, reads its request, and passes the text to reply(), which parses it, calls matches() and
 * returns a JSON answer. The thread works only on its own copy of the names, so it needs no lock
 * and never touches the object.
 */
#include "patcher/frame/searchserver.h"

#include "kernel/data/hex_digit.h"
#include "kiv.h"
#include "kiv_classinfo.h"
#include "kiv_outlets.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <set>

namespace sidebarsearch
{

namespace
{

// Works byte by byte. The lambda takes an unsigned char because tolower() is undefined for
// negative values, which bytes above 127 would be as plain char.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A query's value with its "%XX" and "+" undone; false when malformed.
bool url_decoded(const std::string &in, std::string &out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); i++) {
        if (in[i] == '+') {
            out += ' ';
        } else if (in[i] == '%') {
            // Both digits must be present, so "a%2" is refused. The second is looked up only when
            // the first is valid, which lets one test of `lo` cover every failure.
            const int hi = i + 2 < in.size() ? hex_digit(in[i + 1]) : -1;
            const int lo = hi >= 0 ? hex_digit(in[i + 2]) : -1;
            if (lo < 0)
                return false;
            // For "%41", hi is 4 and lo is 1, giving 65, the letter "A". The loop's own step then
            // moves past the last digit.
            out += char(hi * 16 + lo);
            i += 2;
        } else {
            out += in[i];
        }
    }
    return true;
}

std::string json_string(const std::string &s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", c);
            out += b;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// The length counts the body's bytes, not its characters, and leaves out the headers. "Connection:
// close" agrees with the listener, which drops each client after one answer.
std::string response(int status, const char *reason, const std::string &body, bool fromPage)
{
    std::string r = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    r += "Content-Type: application/json; charset=utf-8\r\n";
    r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    r += "Connection: close\r\n";
    // The page is a file of the program (its origin reads "null"): only it
    // may read the answers, not a web site open in a browser here.
    if (fromPage)
        r += "Access-Control-Allow-Origin: null\r\n";
    return r + "\r\n" + body;
}

std::string error_body(const char *message)
{
    return "{\"error\": " + json_string(message) + "}";
}

// The query limit applies after decoding, in bytes, so "%41" counts as one.
constexpr size_t k_longest_query = 256, k_most_results = 50;

} // namespace

// Ignores case and puts names that begin with the text ahead of those that merely contain it. For
// "tri", the names "metri", "trigger" and "Tri" come back as "Tri", "trigger", "metri": each group
// is sorted by its original spelling, with capitals first.
std::vector<Found> matches(const std::vector<std::string> &names, const std::string &text, size_t limit)
{
    std::vector<Found> starts, holds;
    const std::string want = lower(text);
    // An empty text would be found in every name, so it is answered with no results.
    if (want.empty())
        return {};
    for (const std::string &name : names) {
        const size_t at = lower(name).find(want);
        if (at == std::string::npos)
            continue;
        (at == 0 ? starts : holds).push_back({name, "ref"});
    }
    const auto by_name = [](const Found &a, const Found &b) { return a.name < b.name; };
    std::sort(starts.begin(), starts.end(), by_name);
    std::sort(holds.begin(), holds.end(), by_name);
    starts.insert(starts.end(), holds.begin(), holds.end());
    // Cutting after the groups are joined means that names merely containing the text are dropped
    // first.
    if (starts.size() > limit)
        starts.resize(limit);
    return starts;
}

// Answers any input with a complete response, testing in turn the request line, the method, the
// path and the query. For "GET /search?q=tri HTTP/1.1" the spaces are at 3 and 17, the target is
// "/search?q=tri", and the query after its "?" is "q=tri".
std::string reply(const std::string &request, const std::vector<std::string> &names)
{
    const size_t end_of_line = request.find("\r\n");
    const std::string line = request.substr(0, end_of_line);
    // Lowering the request makes the header's case irrelevant, and the line breaks on both sides
    // demand a whole header line. It is worked out before the checks so that error answers carry
    // the header as well.
    const bool fromPage = lower(request).find("\r\norigin: null\r\n") != std::string::npos;
    const size_t space = line.find(' ');
    const size_t space2 = space == std::string::npos ? std::string::npos : line.find(' ', space + 1);
    if (end_of_line == std::string::npos || space2 == std::string::npos)
        return response(400, "Bad Request", error_body("not an HTTP request"), fromPage);
    if (line.substr(0, space) != "GET")
        return response(405, "Method Not Allowed", error_body("only GET is answered"), fromPage);
    const std::string target = line.substr(space + 1, space2 - space - 1);
    const size_t question = target.find('?');
    if (target.substr(0, question) != "/search")
        return response(404, "Not Found", error_body("no such address"), fromPage);
    std::string q;
    const std::string query = question == std::string::npos ? "" : target.substr(question + 1);
    // Walks the pairs between "&" signs; the last one ends at the query's size, and the next step
    // goes past it and stops the loop. Other keys are skipped and a repeated "q" replaces the
    // earlier one: "q=a&x=1&q=b" searches for "b".
    for (size_t at = 0; at <= query.size();) {
        const size_t amp = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, amp - at);
        if (pair.rfind("q=", 0) == 0 && !url_decoded(pair.substr(2), q))
            return response(400, "Bad Request", error_body("the search text is malformed"), fromPage);
        at = amp + 1;
    }
    if (q.size() > k_longest_query)
        return response(400, "Bad Request", error_body("the search text is too long"), fromPage);
    // A missing or empty "q" is not an error: it gives status 200 with an empty result list.
    std::string body = "{\"results\": [";
    bool first = true;
    for (const Found &f : matches(names, q, k_most_results)) {
        body += (first ? "" : ", ") + std::string("{\"name\": ") + json_string(f.name) +
                ", \"kind\": " + json_string(f.kind) + "}";
        first = false;
    }
    return response(200, "OK", body + "]}", fromPage);
}

namespace
{

// The server on the local machine alone, on a port the system gives, with
// one thread that answers one request at a time from a copy of the names.
class Listener : private juce::Thread
{
  public:
    explicit Listener(std::vector<std::string> searched)
        : juce::Thread("search server"), names(std::move(searched))
    {
    }
    // The exit flag must be set before the socket closes, otherwise the awakened thread would see
    // no reason to leave its loop. Joining it here keeps `socket` and `names` alive for as long as
    // it uses them.
    ~Listener() override
    {
        signalThreadShouldExit();
        // Closing a listening socket wakes the thread waiting for a client.
        socket.close();
        stopThread(4000);
    }
    // The port listened on, or -1.
    int open()
    {
        // Port 0 asks the system for a free port, and the loopback address keeps other machines
        // out. The thread starts only once the socket listens.
        if (!socket.createListener(0, "127.0.0.1"))
            return -1;
        startThread();
        return socket.getBoundPort();
    }

  private:
    static constexpr size_t k_longest_request = 8192;

    void run() override
    {
        while (!threadShouldExit()) {
            // Owning the client here closes its connection at the end of each round, whether or
            // not it was answered.
            std::unique_ptr<juce::StreamingSocket> client(socket.waitForNextConnection());
            if (!client) {
                // A failed accept returns at once, so the pause keeps the loop from spinning.
                wait(20);
                continue;
            }
            serve(*client);
        }
    }

    // Reads until the blank line that ends the headers; a request body is not waited for. The
    // limit is tested before each read, so up to 9215 bytes can be gathered (8191 plus 1024). A
    // client silent for two seconds, or one that disconnects early, gets no answer.
    void serve(juce::StreamingSocket &client)
    {
        std::string request;
        char buffer[1024];
        while (request.size() < k_longest_request && request.find("\r\n\r\n") == std::string::npos) {
            if (client.waitUntilReady(true, 2000) != 1)
                return;
            // With false, read() returns what has arrived instead of blocking until the buffer is
            // full, which a short request would never do.
            const int n = client.read(buffer, int(sizeof buffer), false);
            if (n <= 0)
                return;
            request.append(buffer, size_t(n));
        }
        const std::string answer = reply(request, names);
        client.write(answer.data(), int(answer.size()));
    }

    juce::StreamingSocket socket;
    const std::vector<std::string> names;
};

} // namespace

} // namespace sidebarsearch

namespace
{

template <class F> method fm(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// As the server script is seen: "running", "autostart" and "args", and the
// "script" message.
struct t_searchserverscript {
    t_object ob;
    t_atom_long running, autostart;
    // Holds how many of the four `args` are in use; the "args" attribute takes its length from
    // here.
    long argcount;
    t_atom args[4];
    void *out0, *out1;
    // Owned by the object and null while no server runs, which is also how a second "start" is
    // recognised.
    sidebarsearch::Listener *listener;
};

t_kivclass *s_class = nullptr;

// The classes made so far and those the class categories list (loaded when
// first made), each once.
std::vector<std::string> class_names()
{
    // The set removes duplicates between the two sources and yields the names in sorted order.
    std::set<std::string> found;
    // Takes over the array and frees it, but not the symbols in it.
    const auto take = [&](long count, t_symbol **names) {
        for (long i = 0; names && i < count; i++)
            if (names[i] && names[i]->name[0])
                found.insert(names[i]->name);
        if (names && count)
            sysmem_freeptr(names);
    };
    long count = 0;
    t_symbol **names = nullptr;
    if (class_namespace_getclassnames(gensym("box"), &count, &names) == 0)
        take(count, names);
    long categories = 0;
    t_symbol **category = nullptr;
    finder_getcategories(&categories, &category);
    for (long c = 0; category && c < categories; c++) {
        // Both are cleared on every round: a call that fills in nothing then leaves null, and
        // take() does not free the previous array again.
        count = 0;
        names = nullptr;
        finder_getclasses(category[c], &count, &names);
        take(count, names);
    }
    if (category && categories)
        sysmem_freeptr(category);
    return {found.begin(), found.end()};
}

// A first argument that is not a symbol matches neither command. "stop" is harmless when nothing
// runs, and "start" is ignored while a listener exists.
void script_message(t_searchserverscript *x, t_symbol *, long argc, t_atom *argv)
{
    t_symbol *what = argc > 0 && atom_gettype(argv) == A_SYM ? atom_getsym(argv) : nullptr;
    if (what == gensym("stop")) {
        delete x->listener;
        x->listener = nullptr;
        x->running = 0;
        return;
    }
    if (what != gensym("start") || x->listener)
        return;
    // The names as they are once the program has started; the port asked
    // for is a wish: the system's free one is taken and reported.
    x->listener = new sidebarsearch::Listener(class_names());
    const int port = x->listener->open();
    // On failure the listener is removed again, so a later "start" can try afresh.
    if (port <= 0) {
        delete x->listener;
        x->listener = nullptr;
        object_error(&x->ob, "the search server could not listen on this machine");
        return;
    }
    x->running = 1;
    t_atom a;
    atom_setlong(&a, port);
    outlet_anything(x->out0, gensym("port"), 1, &a);
}

void *script_new(t_symbol *, long, t_atom *)
{
    auto *x = static_cast<t_searchserverscript *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->running = x->autostart = 0;
    x->argcount = 0;
    // Must be null from the outset, since both "start" and script_free test or delete it.
    x->listener = nullptr;
    x->out1 = outlet_new(x, nullptr);
    x->out0 = outlet_new(x, nullptr);
    return x;
}

// Deleting the listener waits for its thread, so the server ends with the object.
void script_free(t_searchserverscript *x)
{
    delete x->listener;
    x->listener = nullptr;
}

} // namespace

// Leaves a class already registered under this name in place and does not define a second one.
void searchserver_initclass(void)
{
    if (s_class || class_findbyname(gensym("box"), gensym("searchserverscript")))
        return;
    t_kivclass *c = class_new("searchserverscript", fm(script_new), fm(script_free),
                              long(sizeof(t_searchserverscript)), nullptr, A_GIMME, 0);
    class_addmethod(c, fm(script_message), "script", A_GIMME, 0);
    class_addattr(c, attr_offset_new("running", gensym("long"), 0, nullptr, nullptr,
                                     long(offsetof(t_searchserverscript, running))));
    class_addattr(c, attr_offset_new("autostart", gensym("long"), 0, nullptr, nullptr,
                                     long(offsetof(t_searchserverscript, autostart))));
    class_addattr(c, attr_offset_array_new("args", gensym("atom"), 4, 0, nullptr, nullptr,
                                           long(offsetof(t_searchserverscript, argcount)),
                                           long(offsetof(t_searchserverscript, args))));
    class_register(gensym("box"), c);
    s_class = c;
}
