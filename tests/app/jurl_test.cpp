// HTTP requests from a dictionary against a small server of this test: the
// body comes back as text on the calling thread, or reaches the receiver on
// the main thread with the headers and the status; a request without an
// address is refused. Message connections to a local port send texts with
// their terminating zero and hand what arrives to their owner.
#include "app/jurl.h"
#include "kernel/object/startup.h"
#include "kiv.h"
#include "kiv_dictionary.h"
#include "kiv_hashtab.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Casting through `void (*)(void)` lets functions of differing signatures be stored as the generic
// `method` type. The compiler no longer checks the signature afterwards, so each function must
// match the way it is called.
template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

// Answers every request with a fixed body and one header of its own, and
// keeps the requests it saw.
class HttpServer : public juce::Thread
{
  public:
    HttpServer() : juce::Thread("httpserver")
    {
        // Port 0 lets the system pick a free port, which port() reads back. The socket must listen
        // before the thread starts, because run() ends as soon as waiting for a connection yields
        // null.
        m_socket.createListener(0, "127.0.0.1");
        startThread();
    }
    ~HttpServer() override
    {
        // The order matters: closing the socket wakes a thread that is waiting for a connection,
        // which then gets null and leaves run(), so stopThread() need not sit out its two seconds.
        signalThreadShouldExit();
        m_socket.close();
        stopThread(2000);
    }
    int port() const { return m_socket.getBoundPort(); }
    // Hands out a copy made under the lock, so a test can look through it while the server thread
    // appends.
    std::vector<std::string> requests()
    {
        const std::lock_guard<std::mutex> g(m_lock);
        return m_requests;
    }

    void run() override
    {
        while (!threadShouldExit()) {
            std::unique_ptr<juce::StreamingSocket> c(m_socket.waitForNextConnection());
            if (!c)
                return;
            std::string req;
            char buf[1024];
            // Headers may arrive in pieces, so reading goes on until the blank line that ends
            // them. A timeout or a closed connection only ends the reading: what came so far is
            // still recorded and answered.
            while (req.find("\r\n\r\n") == std::string::npos) {
                // A read that does not wait finds nothing on a slow
                // machine: wait for the client's bytes first.
                if (c->waitUntilReady(true, 5000) != 1)
                    break;
                const int n = c->read(buf, sizeof buf, false);
                if (n <= 0)
                    break;
                req.append(buf, static_cast<size_t>(n));
            }
            const size_t cl = req.find("Content-Length: ");
            if (cl != std::string::npos) {
                // "Content-Length: " is 16 characters long, so the number starts at cl + 16, and
                // stoul stops at the line end. For the body {"a":1} it gives 7, and reading goes
                // on until 7 bytes follow the blank line.
                const size_t want = std::stoul(req.substr(cl + 16));
                while (req.size() - (req.find("\r\n\r\n") + 4) < want) {
                    if (c->waitUntilReady(true, 5000) != 1)
                        break;
                    const int n = c->read(buf, sizeof buf, false);
                    if (n <= 0)
                        break;
                    req.append(buf, static_cast<size_t>(n));
                }
            }
            {
                // The request is recorded before the reply is written, so a client that holds the
                // answer is sure to find its request in requests(). The block releases the lock
                // before the write.
                const std::lock_guard<std::mutex> g(m_lock);
                m_requests.push_back(req);
            }
            const std::string body = "the answer";
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                      "\r\nX-Kiv: yes\r\nConnection: close\r\n\r\n" + body;
            c->write(reply.data(), static_cast<int>(reply.size()));
        }
    }

  private:
    juce::StreamingSocket m_socket;
    std::mutex m_lock;
    std::vector<std::string> m_requests;
};

// A receiver and owner for both classes: it keeps what it was given.
struct t_listener {
    t_object ob;
};
// The results live in globals, not in the listener object, so they outlast a test. Each test
// resets the ones it waits on before it sends anything.
t_kivclass *s_listener = nullptr;
std::string s_body, s_header;
t_atom_long s_status = -1;
int s_responses = 0;
std::vector<std::string> s_arrived;

void listener_response(t_listener *, t_object *, char *body, t_hashtab *headers, void *status)
{
    ++s_responses;
    s_body = body ? body : "";
    t_symbol *v = nullptr;
    // A lookup result of 0 means found. Without a table, or without the header in it, the text is
    // empty.
    s_header = headers && hashtab_lookupsym(headers, gensym("X-Kiv"), &v) == 0 && v ? v->name : "";
    // The status number travels in the pointer argument itself; nothing is dereferenced.
    s_status = static_cast<t_atom_long>(reinterpret_cast<intptr_t>(status));
}

void listener_handlemessage(t_listener *, t_object *, char *bytes, void *count)
{
    // The length comes from the count, not from a terminator, so a zero byte among those that
    // arrive would show up in the comparison.
    s_arrived.emplace_back(bytes, static_cast<size_t>(reinterpret_cast<intptr_t>(count)));
}

// The class is made and registered on the first call only; later calls just create another object,
// which the caller frees.
t_object *new_listener()
{
    if (!s_listener) {
        // The plus turns the lambda into a plain function pointer that M can cast. It reads
        // s_listener when an object is created, by which time the assignment is done.
        s_listener = class_new("kvjurltestlistener", M(+[]() -> void * { return object_alloc(s_listener); }),
                               nullptr, sizeof(t_listener), nullptr, 0);
        class_addmethod(s_listener, M(listener_response), "response", A_CANT, 0);
        class_addmethod(s_listener, M(listener_handlemessage), "handlemessage", A_CANT, 0);
        class_register(gensym("nobox"), s_listener);
    }
    return static_cast<t_object *>(object_new(gensym("nobox"), gensym("kvjurltestlistener")));
}

class Jurl : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        jurl_initclass();
        jipcwrapper_initclass();
    }
    // Runs the message loop in slices of 10 ms, at most 200 of them, so about two seconds. It
    // gives up silently, so callers must check the outcome themselves.
    void pump_until(const std::function<bool()> &done)
    {
        for (int i = 0; i < 200 && !done(); i++)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    // Declared before the server, so JUCE is set up before the server thread starts and is shut
    // down after it has ended.
    juce::ScopedJuceInitialiser_GUI juce_;
    HttpServer server;
};

t_dictionary *request(const std::string &url)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("url"), gensym(url.c_str()));
    return d;
}

TEST_F(Jurl, RequestsOnTheCallingThreadAnswerTheBody)
{
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    struct Case {
        const char *what;
        std::function<void(t_dictionary *)> fill;
        // Pieces that must occur somewhere in the raw request, in any order, so the order of the
        // parameters does not matter.
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"parameters go into the address",
         [](t_dictionary *d) {
             t_dictionary *p = dictionary_new();
             dictionary_appendlong(p, gensym("n"), 3);
             dictionary_appendsym(p, gensym("word"), gensym("two"));
             dictionary_appenddictionary(d, gensym("params"), reinterpret_cast<t_object *>(p));
         },
         {"GET /ask?", "n=3", "word=two"}},
        {"post data makes a POST of JSON by default",
         [](t_dictionary *d) { dictionary_appendstring(d, gensym("postdata"), "{\"a\":1}"); },
         {"POST /ask", "Content-Type: application/json", "{\"a\":1}"}},
        {"the content type is the dictionary's when it gives one",
         [](t_dictionary *d) {
             dictionary_appendstring(d, gensym("postdata"), "x=1");
             dictionary_appendstring(d, gensym("postdatamimetype"), "text/plain");
         },
         {"POST /ask", "Content-Type: text/plain", "x=1"}},
    };
    t_object *u = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jurl")));
    ASSERT_TRUE(u);
    // The server keeps every request, so this is the index of the one the current case adds: the
    // second case expects two requests and examines got[1].
    size_t seen = 0;
    for (const Case &c : cases) {
        t_dictionary *d = request(base + "/ask");
        c.fill(d);
        char *text = nullptr;
        // Without a receiver the call returns with the body already stored through the last
        // argument; the test then frees that text.
        object_method(u, gensym("dictionary"), d, &text);
        ASSERT_TRUE(text) << c.what;
        EXPECT_STREQ(text, "the answer") << c.what;
        sysmem_freeptr(text);
        object_free(d);
        const auto got = server.requests();
        ASSERT_EQ(got.size(), seen + 1) << c.what;
        for (const std::string &s : c.sent)
            EXPECT_NE(got[seen].find(s), std::string::npos) << c.what << ": " << s << " in " << got[seen];
        seen++;
    }
    // Without an address nothing is asked and the text stays as it was.
    t_dictionary *none = dictionary_new();
    char *text = nullptr;
    object_method(u, gensym("dictionary"), none, &text);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(server.requests().size(), seen);
    object_free(none);
    object_free(u);
}

TEST_F(Jurl, AReceiverGetsTheResponseOnTheMainThread)
{
    t_object *r = new_listener();
    t_object *u = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jurl")));
    t_dictionary *d = request("http://127.0.0.1:" + std::to_string(server.port()) + "/later");
    dictionary_appendobject(d, gensym("receiver"), r);
    s_responses = 0;
    object_method(u, gensym("dictionary"), d, nullptr);
    pump_until([] { return s_responses > 0; });
    EXPECT_EQ(s_responses, 1);
    EXPECT_EQ(s_body, "the answer");
    EXPECT_EQ(s_header, "yes");
    EXPECT_EQ(s_status, 200);
    object_free(d);
    object_free(u);
    object_free(r);
}

// A loopback server that reads the request and closes without answering:
// the calling thread gets no text and a receiver one empty response.
TEST_F(Jurl, AServerThatClosesEarlyGivesNoBody)
{
    juce::StreamingSocket listener;
    ASSERT_TRUE(listener.createListener(0, "127.0.0.1"));
    // Written by the test and read by the closing thread, hence atomic.
    std::atomic<bool> stop{false};
    std::thread closer([&] {
        while (!stop) {
            std::unique_ptr<juce::StreamingSocket> c(listener.waitForNextConnection());
            if (!c)
                return;
            char buf[512];
            if (c->waitUntilReady(true, 2000) == 1)
                c->read(buf, sizeof buf, false);
        }
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.getBoundPort()) + "/gone";
    t_object *u = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jurl")));
    t_dictionary *d = request(url);
    char *text = nullptr;
    object_method(u, gensym("dictionary"), d, &text);
    EXPECT_EQ(text, nullptr);
    object_free(d);

    t_object *r = new_listener();
    d = request(url);
    dictionary_appendobject(d, gensym("receiver"), r);
    s_responses = 0;
    // A value other than empty, so the check below proves that the response overwrote it.
    s_body = "unchanged";
    object_method(u, gensym("dictionary"), d, nullptr);
    pump_until([] { return s_responses > 0; });
    EXPECT_EQ(s_responses, 1);
    EXPECT_EQ(s_body, "");
    object_free(d);
    object_free(u);
    object_free(r);
    // The flag ends the loop and closing the socket ends a wait for a connection. The join must
    // come before `closer` is destroyed, as destroying a joinable thread terminates the program.
    stop = true;
    listener.close();
    closer.join();
}

TEST_F(Jurl, AConnectionSendsTextsAndHandsWhatArrivesToItsOwner)
{
    struct Peer : juce::InterprocessConnection {
        // With true, JUCE delivers the callbacks on the message thread, so `got` needs no lock.
        // The number heads every message, and both ends must use the same one.
        Peer() : juce::InterprocessConnection(true, 0xf2b49e2c) {}
        void connectionMade() override {}
        void connectionLost() override {}
        void messageReceived(const juce::MemoryBlock &m) override
        {
            got.emplace_back(static_cast<const char *>(m.getData()), m.getSize());
            // Four bytes without a terminating zero, so the owner is expected to receive exactly
            // "back".
            sendMessage(juce::MemoryBlock("back", 4));
        }
        std::vector<std::string> got;
    };
    struct Server : juce::InterprocessConnectionServer {
        juce::InterprocessConnection *createConnectionObject() override { return peers.add(new Peer); }
        juce::OwnedArray<Peer> peers;
    } listener;
    int port = 0;
    // Takes the first port from 41000 to 41099 that can be opened; port stays 0 if none can.
    for (int p = 41000; p < 41100 && !port; p++)
        if (listener.beginWaitingForSocket(p, "127.0.0.1"))
            port = p;
    ASSERT_NE(port, 0);
    t_object *owner = new_listener();
    s_arrived.clear();
    t_object *c = static_cast<t_object *>(
        object_new(gensym("nobox"), gensym("ipcwrapper"), owner, static_cast<long>(port)));
    ASSERT_TRUE(c);
    object_method(c, gensym("sendmessage"), const_cast<char *>("hello"));
    // The reply is sent only after the peer has stored the text, so its arrival means both
    // directions are done.
    pump_until([&] { return !s_arrived.empty(); });
    ASSERT_EQ(listener.peers.size(), 1);
    // A length of 6 takes in the literal's terminating zero after the five letters.
    EXPECT_EQ(listener.peers[0]->got, (std::vector<std::string>{std::string("hello", 6)}));
    EXPECT_EQ(s_arrived, (std::vector<std::string>{"back"}));
    // The connection is freed before its owner, since it hands arriving messages to that object.
    object_free(c);
    listener.stop();
    object_free(owner);
}

} // namespace
