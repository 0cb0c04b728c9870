// Fuzzing the remote-object protocol and server. Every input is read twice:
// as one frame, which must read as one message or be refused, never read
// past what it was given, and write back and read again the same; and as a
// sequence of requests by two peers (makes, gets, calls, attribute reads
// and writes, frees, raw frames, a peer ending) against names that hold
// objects, flags, functions, freed objects and closed classes. A peer's
// request on an id it was not given must fail, and once both peers ended
// every object they made is freed and nothing else is.
#include "app/kivremote.h"
#include "app/kivserver.h"
#include "kiv.h"
#include "kiv_attributes.h"

#include "kernel/object/startup.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The server is linked without the application: no quit tasks to install
// and no command line to read.
KIV_EXTERN_C_BEGIN
void quittask_install(method, void *) {}
void quittask_remove2(method, void *) {}
KIV_EXTERN_C_END
namespace kiv
{
const char *joinedCommandLine()
{
    return "";
}
} // namespace kiv

namespace
{

template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

t_object *memconn(const char *data, size_t size)
{
    return static_cast<t_object *>(object_new(gensym("nobox"), gensym("memoryconnection"),
                                              const_cast<char *>(data), static_cast<long>(size)));
}

std::string written(t_object *c)
{
    const char *bytes = nullptr;
    long len = 0;
    object_method(c, gensym("written"), &bytes, &len);
    return std::string(bytes ? bytes : "", static_cast<size_t>(len));
}

struct Message {
    t_symbol *s = nullptr;
    long ac = 0;
    t_atom *av = nullptr;
    t_atom_long flags = 0, clen = 0;
    char *content = nullptr;
    ~Message()
    {
        sysmem_freeptr(av);
        sysmem_freeptr(content);
    }
};

t_kiv_err read_one(const char *data, size_t size, Message &m, bool here = false)
{
    t_object *c = memconn(data, size);
    // The one-frame check reads as the main thread does; the sequence's
    // answers are read in place.
    const t_kiv_err err =
        here ? kivremote_readmessage_here(c, &m.s, &m.ac, &m.av, &m.flags, &m.clen, &m.content)
             : kivremote_readmessage(c, &m.s, &m.ac, &m.av, &m.flags, &m.clen, &m.content);
    object_free(c);
    return err;
}

void one_frame(const uint8_t *data, size_t size)
{
    Message m;
    if (read_one(reinterpret_cast<const char *>(data), size, m) != 0) {
        if (m.s || m.ac || m.av || m.content)
            std::abort();
        return;
    }
    if (!m.s || m.clen < 0 || m.clen > k_kivremote_maxcontent || (m.clen > 0) != (m.content != nullptr))
        std::abort();
    // Selectors with blanks or line ends cannot be written back as one word.
    if (!m.s->name[0] || std::strpbrk(m.s->name, " \r\n"))
        return;
    t_object *out = memconn(nullptr, 0);
    if (kivremote_sendmessage(out, m.s, m.ac, m.av, m.flags, m.clen, m.content) != 0)
        std::abort();
    const std::string once = written(out);
    object_free(out);
    Message again;
    if (read_one(once.data(), once.size(), again) != 0 || again.s != m.s || again.clen != m.clen ||
        (m.clen > 0 && std::memcmp(again.content, m.content, static_cast<size_t>(m.clen)) != 0))
        std::abort();
}

// ---------------------------------------------------------------- request sequences

// The class peers may make; a closed twin of it.
struct t_target {
    t_object ob;
    t_atom_long level;
};
t_kivclass *s_open = nullptr;
t_kivclass *s_closed = nullptr;
long s_alive = 0;

void *open_new(void)
{
    ++s_alive;
    return object_alloc(s_open);
}
void *closed_new(void)
{
    ++s_alive;
    return object_alloc(s_closed);
}
void target_free(t_target *)
{
    --s_alive;
}
t_atom_long target_sum(t_target *, t_symbol *, long argc, t_atom *argv, t_atom *rv)
{
    t_atom_long total = 0;
    for (long i = 0; i < argc; ++i)
        total += atom_getlong(argv + i);
    atom_setlong(rv, total);
    return 0;
}

t_kivclass *target_class(const char *name, void *(*make)(void))
{
    t_kivclass *c = class_new(name, M(make), M(target_free), sizeof(t_target), nullptr, 0);
    class_addmethod(c, M(target_sum), "sum", A_GIMMEBACK, 0);
    class_addattr(c, attr_offset_new("level", gensym("long"), 0, nullptr, nullptr,
                                     static_cast<long>(offsetof(t_target, level))));
    class_register(gensym("nobox"), c);
    return c;
}

const char *const k_names[] = {"kvfuzz_target", "kvfuzz_flag",          "kvfuzz_function", "kvfuzz_freed",
                               "kvfuzz_closed", "s_kivserver_instance", "kvfuzz_unbound",  ""};
const char *const k_classes[][2] = {
    {"nobox", "kvfuzzopen"},    {"nobox", "kvfuzzclosed"},     {"nobox", "kivserver"},
    {"nobox", "tcpconnection"}, {"nobox", "memoryconnection"}, {"box", "kvfuzzopen"},
    {"box", "newobj"},          {"nobox", "nosuchclass"}};
const char *const k_methods[] = {"sum",     "level", "free", "startlistening",
                                 "connect", "write", "bang", "anything"};
const char *const k_peers[] = {"aaaa1111", "bbbb2222"};

struct Bytes {
    const uint8_t *p, *end;
    uint8_t next() { return p < end ? *p++ : 0; }
    bool more() const { return p < end; }
};

struct Peer {
    std::vector<t_atom_long> ids;   // every id it was given and still holds
    std::vector<t_atom_long> owned; // those of objects it made of the open class
};

template <class T, size_t N> const T &pick(const T (&table)[N], uint8_t b)
{
    return table[b % N];
}

// One request of the peer, answered by the server; the answer's atoms.
std::vector<t_atom> ask(int peer, t_symbol *selector, std::vector<t_atom> atoms)
{
    t_object *out = memconn(nullptr, 0);
    kivremote_sendmessage(out, selector, static_cast<long>(atoms.size()), atoms.data(), 0, 0, nullptr);
    const std::string request = written(out);
    object_free(out);
    t_object *in = memconn(request.data(), request.size());
    std::vector<t_atom> answer;
    if (kivserver_serveonce(in, k_peers[peer]) == 0) {
        const std::string reply = written(in);
        Message m;
        if (read_one(reply.data(), reply.size(), m, true) == 0)
            answer.assign(m.av, m.av + m.ac);
    }
    object_free(in);
    return answer;
}

t_atom long_atom(t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}
t_atom sym_atom(const char *s)
{
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

t_atom_long code_of(const std::vector<t_atom> &answer)
{
    return answer.empty() ? -1 : atom_getlong(answer.data());
}

void forget(std::vector<t_atom_long> &ids, t_atom_long id)
{
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

void end_peer(Peer (&peers)[2], int p)
{
    kivserver_peerended(k_peers[p]);
    peers[p] = Peer{};
}

void sequence(const uint8_t *data, size_t size)
{
    Bytes in{data, data + size};
    Peer peers[2];
    for (int steps = 0; in.more() && steps < 64; ++steps) {
        const uint8_t op = in.next();
        const int p = op & 1;
        Peer &me = peers[p];
        const Peer &other = peers[1 - p];
        // An id of its own, the other peer's, or any number.
        auto any_id = [&]() -> t_atom_long {
            const uint8_t b = in.next();
            const std::vector<t_atom_long> &from = (b & 3) == 0 ? other.ids : me.ids;
            if ((b & 3) == 3 || from.empty())
                return static_cast<t_atom_long>(in.next()) - 8;
            return from[(b >> 2) % from.size()];
        };
        auto mine = [&](t_atom_long id) {
            return std::find(me.ids.begin(), me.ids.end(), id) != me.ids.end();
        };
        switch ((op >> 1) % 8) {
        case 0: { // make
            const auto &cls = pick(k_classes, in.next());
            std::vector<t_atom> atoms{sym_atom(cls[0]), sym_atom(cls[1])};
            for (uint8_t n = in.next() % 3; n > 0; --n)
                atoms.push_back(long_atom(in.next()));
            const std::vector<t_atom> answer = ask(p, gensym("object_new_typed"), atoms);
            if (code_of(answer) == 0 && answer.size() >= 2) {
                // Only the open class may be made.
                if (std::strcmp(cls[1], "kvfuzzopen") != 0 || std::strcmp(cls[0], "nobox") != 0)
                    std::abort();
                me.ids.push_back(atom_getlong(&answer[1]));
                me.owned.push_back(atom_getlong(&answer[1]));
            }
            break;
        }
        case 1: { // get
            const char *name = pick(k_names, in.next());
            const std::vector<t_atom> answer = ask(p, gensym("object_get"), {sym_atom(name)});
            if (code_of(answer) == 0 && answer.size() >= 2) {
                // Only the live object of the open class may be had by name.
                if (std::strcmp(name, "kvfuzz_target") != 0)
                    std::abort();
                me.ids.push_back(atom_getlong(&answer[1]));
            }
            break;
        }
        case 2:   // call
        case 3:   // set an attribute
        case 4: { // read an attribute
            const t_atom_long id = any_id();
            const char *what = pick(k_methods, in.next());
            static const char *const k_requests[] = {"object_method_typed", "object_attr_setvalueof",
                                                     "object_attr_getvalueof"};
            std::vector<t_atom> atoms{long_atom(id), sym_atom(what)};
            for (uint8_t n = in.next() % 3; n > 0; --n)
                atoms.push_back(long_atom(in.next()));
            const std::vector<t_atom> answer = ask(p, gensym(k_requests[(op >> 1) % 8 - 2]), atoms);
            if (!mine(id) && code_of(answer) != -1)
                std::abort(); // an id not given to this peer reached something
            break;
        }
        case 5: { // free
            const t_atom_long id = any_id();
            const t_atom_long code = code_of(ask(p, gensym("object_free"), {long_atom(id)}));
            if (code == 0 && !mine(id))
                std::abort();
            if (code == 0) {
                forget(me.ids, id);
                forget(me.owned, id);
            }
            break;
        }
        case 6: { // a raw frame
            const size_t n = std::min<size_t>(in.next(), static_cast<size_t>(in.end - in.p));
            t_object *c = memconn(reinterpret_cast<const char *>(in.p), n);
            in.p += n;
            kivserver_serveonce(c, k_peers[p]);
            object_free(c);
            // What a raw frame made is not tracked: end the peer so the
            // count below holds.
            end_peer(peers, p);
            break;
        }
        default: // the peer's process ends
            end_peer(peers, p);
            break;
        }
        // The bound target and the closed object, and what the peers made.
        if (s_alive != 2 + static_cast<long>(peers[0].owned.size() + peers[1].owned.size()))
            std::abort();
    }
    end_peer(peers, 0);
    end_peer(peers, 1);
    if (s_alive != 2)
        std::abort(); // an ended peer's object was left, or one not its own was freed
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kernel_startup();
    kivremote_init();
    s_open = target_class("kvfuzzopen", open_new);
    s_closed = target_class("kvfuzzclosed", closed_new);
    kivserver_openclass(s_open);
    // The server, without a listener: requests come through serveonce.
    object_new(gensym("nobox"), gensym("kivserver"));
    gensym("kvfuzz_target")->thing =
        static_cast<t_object *>(object_new(gensym("nobox"), gensym("kvfuzzopen")));
    gensym("kvfuzz_closed")->thing =
        static_cast<t_object *>(object_new(gensym("nobox"), gensym("kvfuzzclosed")));
    gensym("kvfuzz_flag")->thing = reinterpret_cast<t_object *>(1);
    gensym("kvfuzz_function")->thing =
        reinterpret_cast<t_object *>(reinterpret_cast<intptr_t>(&kernel_startup));
    auto *freed = static_cast<t_object *>(object_new(gensym("nobox"), gensym("kvfuzzopen")));
    object_free(freed);
    gensym("kvfuzz_freed")->thing = freed;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    one_frame(data, size);
    sequence(data, size);
    return 0;
}
