// "jurl": one HTTP request described by a dictionary, answered as text on the
// calling thread, or on a worker thread whose response reaches a receiver
// object on the main thread. "ipcwrapper": a message connection to a port of
// this machine that sends texts and hands what arrives to its owner.
#include "app/jurl.h"

#include "kiv_atomtext.h"
#include "kiv_dictionary.h"
#include "kiv_hashtab.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{

// Fetches URLs and talks to a local port on behalf of other objects. The "dictionary" method
// builds a t_request. Without a receiver open_request runs at once and the body comes back as
// text; with one, a ConnectionWorker runs it on its own thread and posts the response to itself,
// so that handleMessage calls the receiver on the message thread. The jurl owns its worker, and
// when the receiver is freed jurl_notify clears it, after which the arriving response frees the
// jurl. An ipcwrapper owns one JUCE connection, opened on creation and again when a text is sent
// while it is down.
template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// ---------------------------------------------------------------- jurl

struct t_jurl;

// Where an asynchronous response goes. The worker keeps it; the "free"
// notification of the receiver clears the object.
struct t_receiver {
    t_object *object = nullptr;
    t_symbol *methodname = nullptr;
};

// The request as the dictionary describes it.
struct t_request {
    juce::URL url;
    bool post = false;
    juce::String contenttype;
    int timeout = 0;
};

// The response: status 0 when the request could not be opened (the
// receiver then gets no body and no headers).
struct t_response {
    juce::MemoryBlock body;
    juce::StringPairArray headers;
    int status = 0;
};

// Blocks until the whole body is read or the request has failed. The status lands in a local first
// and is copied only when a stream was opened, which keeps 0 as the mark of a request that never
// opened.
t_response open_request(const t_request &r, bool wantheaders)
{
    t_response out;
    juce::String headers;
    if (r.contenttype.isNotEmpty())
        headers = "Content-Type: " + r.contenttype + "\r\n";
    int status = 0;
    const auto base = juce::URL::InputStreamOptions(r.post ? juce::URL::ParameterHandling::inPostData
                                                           : juce::URL::ParameterHandling::inAddress)
                          .withExtraHeaders(headers)
                          .withConnectionTimeoutMs(r.timeout)
                          .withStatusCode(&status)
                          .withNumRedirectsToFollow(5);
    const auto options = wantheaders ? base.withResponseHeaders(&out.headers) : base;
    if (std::unique_ptr<juce::InputStream> in = r.url.createInputStream(options)) {
        in->readIntoMemoryBlock(out.body);
        out.status = status;
    }
    return out;
}

class ResponseMessage : public juce::Message
{
  public:
    explicit ResponseMessage(t_response r) : response(std::move(r)) {}
    t_response response;
};

// run works on the worker thread and reads only m_request; handleMessage, receiverGone and
// receiver are used on the main thread. That split is why m_receiver has no lock, so run must not
// start to read it.
class ConnectionWorker : public juce::Thread, public juce::MessageListener
{
  public:
    ConnectionWorker(t_jurl *owner, t_request request, t_receiver receiver)
        : juce::Thread("url"), m_owner(owner), m_request(std::move(request)), m_receiver(receiver)
    {
    }
    // Waits up to five seconds for run to return, because run still reads the members destroyed
    // next.
    ~ConnectionWorker() override { stopThread(5000); }

    void run() override { postMessage(new ResponseMessage(open_request(m_request, true))); }
    void handleMessage(const juce::Message &m) override;
    void receiverGone() { m_receiver.object = nullptr; }
    t_object *receiver() const { return m_receiver.object; }

  private:
    t_jurl *m_owner;
    t_request m_request;
    t_receiver m_receiver;
};

struct t_jurl {
    t_object ob;
    // Null until the first request with a receiver. A finished worker stays here after its
    // response, until the next such request or the end of the jurl.
    ConnectionWorker *worker;
};

t_kivclass *s_jurl = nullptr;

void detach_receiver(t_jurl *x)
{
    if (x->worker && x->worker->receiver())
        object_detach_byptr(&x->ob, x->worker->receiver());
}

// The receiver is known only through the worker, so the detach has to come before the delete.
// Without a worker nothing happens.
void drop_worker(t_jurl *x)
{
    detach_receiver(x);
    delete x->worker;
    x->worker = nullptr;
}

void ConnectionWorker::handleMessage(const juce::Message &m)
{
    const t_response &r = static_cast<const ResponseMessage &>(m).response;
    t_jurl *owner = m_owner;
    if (!m_receiver.object) {
        // Nobody asked any longer: the request was the jurl's last work.
        object_free(&owner->ob);
        // The free above ran jurl_free, which deletes this very worker, so no member may be
        // touched from here on.
        return;
    }
    t_hashtab *headers = hashtab_new(0);
    for (int i = 0; headers && i < r.headers.size(); i++)
        hashtab_storesym(headers, sym(r.headers.getAllKeys()[i].toRawUTF8()),
                         sym(r.headers.getAllValues()[i].toRawUTF8()));
    // The copy supplies the terminating zero, since the receiver gets a C string and no length. A
    // body with a zero byte inside seems to end there.
    const std::string body(static_cast<const char *>(r.body.getData()), r.body.getSize());
    // The receiver gets the jurl, the text, the header table and the status, in this order. Text
    // and table last only for the call, so it has to copy what it wants to keep.
    object_method(m_receiver.object, m_receiver.methodname, owner, const_cast<char *>(body.c_str()), headers,
                  reinterpret_cast<void *>(static_cast<intptr_t>(r.status)));
    if (headers)
        object_free(headers);
}

void *jurl_new()
{
    auto *x = static_cast<t_jurl *>(object_alloc(s_jurl));
    if (!x)
        return nullptr;
    x->worker = nullptr;
    // Registered so that the receiver can be attached to it.
    object_register(sym("nobox"), symbol_unique(), &x->ob);
    return x;
}

void jurl_free(t_jurl *x)
{
    drop_worker(x);
    object_unregister(&x->ob);
}

// Tries the value as a string, then as a symbol. A missing key and an empty value both give an
// empty result, and the callers treat the two alike.
juce::String dict_text(t_dictionary *d, const char *key)
{
    const char *s = nullptr;
    if (dictionary_getstring(d, sym(key), &s) == 0 && s)
        return juce::String::fromUTF8(s);
    t_symbol *y = nullptr;
    if (dictionary_getsym(d, sym(key), &y) == 0 && y)
        return juce::String::fromUTF8(y->name);
    return {};
}

// withParameter returns a changed copy, hence the assignment back to `url`. A key whose atoms
// cannot be read is left out, but a value that gives no text is still sent as an empty parameter.
void add_params(juce::URL &url, t_dictionary *params)
{
    long n = 0;
    t_symbol **keys = nullptr;
    if (!params || dictionary_getkeys(params, &n, &keys) != 0)
        return;
    for (long i = 0; i < n; i++) {
        long ac = 0;
        t_atom *av = nullptr;
        if (dictionary_getatoms(params, keys[i], &ac, &av) != 0)
            continue;
        char *text = nullptr;
        long size = 0;
        juce::String value;
        if (atom_gettext(ac, av, &size, &text, gettext_raw) == 0 && text) {
            value = juce::String::fromUTF8(text);
            sysmem_freeptr(text);
        }
        url = url.withParameter(juce::String::fromUTF8(keys[i]->name), value);
    }
    dictionary_freekeys(params, n, keys);
}

void jurl_dictionary(t_jurl *x, t_dictionary *d, char **text)
{
    // Only a worker still inside its request counts as busy; a finished one is replaced further
    // down.
    if (x->worker && x->worker->isThreadRunning()) {
        object_error(&x->ob, "url is busy");
        return;
    }
    const juce::String address = d ? dict_text(d, "url") : juce::String();
    if (address.isEmpty()) {
        object_error(&x->ob, "dictionary: no url");
        return;
    }
    t_request r;
    r.url = juce::URL(address);
    t_object *params = nullptr;
    if (dictionary_getdictionary(d, sym("params"), &params) == 0)
        add_params(r.url, reinterpret_cast<t_dictionary *>(params));
    // The key alone makes the request a POST, even when its text is empty.
    if (dictionary_hasentry(d, sym("postdata"))) {
        r.post = true;
        r.url = r.url.withPOSTData(dict_text(d, "postdata"));
        r.contenttype = dict_text(d, "postdatamimetype");
        if (r.contenttype.isEmpty())
            r.contenttype = "application/json";
    }
    t_atom_long timeout = 0;
    if (dictionary_getlong(d, sym("timeout"), &timeout) == 0)
        r.timeout = static_cast<int>(timeout);
    t_object *receiver = nullptr;
    if (dictionary_getobject(d, sym("receiver"), &receiver) == 0 && receiver) {
        const juce::String name = dict_text(d, "receiver_method");
        t_receiver rec{receiver, sym(name.isEmpty() ? "response" : name.toRawUTF8())};
        // The old worker goes before the new attachment is made: its detach would otherwise undo
        // that attachment when both requests name the same receiver.
        drop_worker(x);
        x->worker = new ConnectionWorker(x, std::move(r), rec);
        object_attach_byptr(&x->ob, receiver);
        x->worker->startThread();
        return;
    }
    if (!text)
        return;
    const t_response res = open_request(r, false);
    // The size alone decides; the status is not looked at. With no body `*text` keeps the caller's
    // value, so the caller has to preset it to notice.
    if (res.body.getSize() == 0)
        return;
    // One byte more than the body, for the terminator: 5 bytes of body take 6. The caller becomes
    // the owner of the block.
    char *copy = static_cast<char *>(sysmem_newptr(static_cast<long>(res.body.getSize() + 1)));
    if (!copy)
        return;
    std::memcpy(copy, res.body.getData(), res.body.getSize());
    copy[res.body.getSize()] = 0;
    *text = copy;
}

// Detaches while the pointer is still known, then forgets the receiver. The worker runs on, and
// its response finds no receiver and frees the jurl.
t_kiv_err jurl_notify(t_jurl *x, t_symbol *, t_symbol *msg, void *sender, void *)
{
    if (msg == sym("free") && x->worker && sender == x->worker->receiver()) {
        object_detach_byptr(&x->ob, x->worker->receiver());
        x->worker->receiverGone();
    }
    return 0;
}

// ---------------------------------------------------------------- ipcwrapper

constexpr juce::uint32 k_magic = 0xf2b49e2c;

// The base class is asked for callbacks on the message thread, so the owner's "handlemessage" runs
// there. Both ends of the connection must use the same k_magic.
class WrapperInterprocessConnection : public juce::InterprocessConnection
{
  public:
    WrapperInterprocessConnection(t_object *wrapper, t_object *owner, int port)
        : juce::InterprocessConnection(true, k_magic), m_wrapper(wrapper), m_owner(owner), m_port(port)
    {
    }
    // Disconnects here, while the callbacks of this class still exist; the base destructor would
    // come too late for that.
    ~WrapperInterprocessConnection() override { disconnect(); }

    bool connect() { return connectToSocket("localhost", m_port, 2000); }
    bool connected = false;

    void connectionMade() override
    {
        connected = true;
        std::fprintf(stderr, "WrapperInterprocessConnection(%p): KIV SIDE connection made %d\n",
                     static_cast<void *>(this), m_port);
    }
    void connectionLost() override
    {
        connected = false;
        std::fprintf(stderr, "WrapperInterprocessConnection(%p): KIV SIDE connection lost %d\n",
                     static_cast<void *>(this), m_port);
    }
    void messageReceived(const juce::MemoryBlock &m) override
    {
        if (m_owner)
            object_method(m_owner, sym("handlemessage"), m_wrapper, const_cast<void *>(m.getData()),
                          reinterpret_cast<void *>(static_cast<intptr_t>(m.getSize())));
    }

  private:
    t_object *m_wrapper;
    t_object *m_owner;
    int m_port;
};

struct t_ipcwrapper {
    t_object ob;
    WrapperInterprocessConnection *connection;
};

t_kivclass *s_ipc = nullptr;

// The object is returned even when nothing listens on the port: the result of connect is dropped,
// and ipcwrapper_sendmessage tries again. The attempt may hold up the caller for two seconds.
void *ipcwrapper_new(t_object *owner, long port)
{
    auto *x = static_cast<t_ipcwrapper *>(object_alloc(s_ipc));
    if (!x)
        return nullptr;
    x->connection = new WrapperInterprocessConnection(&x->ob, owner, static_cast<int>(port));
    x->connection->connect();
    return x;
}

void ipcwrapper_free(t_ipcwrapper *x)
{
    delete x->connection;
    x->connection = nullptr;
}

t_atom_long ipcwrapper_connect(t_ipcwrapper *x)
{
    return x->connection->connect() ? 1 : 0;
}

// Reopens a lost connection first; if that fails the text is dropped silently. The terminator
// travels along, so "ok" goes out as three bytes.
void ipcwrapper_sendmessage(t_ipcwrapper *x, const char *text)
{
    if (!text || (!x->connection->isConnected() && !x->connection->connect()))
        return;
    x->connection->sendMessage(juce::MemoryBlock(text, std::strlen(text) + 1));
}

void ipcwrapper_disconnect(t_ipcwrapper *x)
{
    x->connection->disconnect();
}

} // namespace

void jurl_initclass(void)
{
    // The class pointer doubles as the mark that registration is done.
    if (s_jurl)
        return;
    t_kivclass *c = class_new("jurl", M(jurl_new), M(jurl_free), sizeof(t_jurl), nullptr, 0);
    class_addmethod(c, M(jurl_dictionary), "dictionary", A_CANT, 0);
    class_addmethod(c, M(jurl_notify), "notify", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_jurl = c;
}

void jipcwrapper_initclass(void)
{
    if (s_ipc)
        return;
    t_kivclass *c = class_new("ipcwrapper", M(ipcwrapper_new), M(ipcwrapper_free), sizeof(t_ipcwrapper),
                              nullptr, A_CANT, 0);
    class_addmethod(c, M(ipcwrapper_connect), "connect", A_CANT, 0);
    class_addmethod(c, M(ipcwrapper_sendmessage), "sendmessage", A_CANT, 0);
    class_addmethod(c, M(ipcwrapper_disconnect), "disconnect", A_CANT, 0);
    class_register(sym("nobox"), c);
    s_ipc = c;
}
