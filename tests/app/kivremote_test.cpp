// The remote-object protocol on an in-memory connection: the bytes a message
// is written as, and what the reader makes of good, odd and broken lines.
#include "app/kivremote.h"
#include "kiv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Opens an in-memory connection whose incoming side holds `in`, so a test scripts the peer's
// bytes; what the protocol code sends is fetched apart with written(). The class setup runs at
// each call, so that a test can run alone, and it must therefore bear being repeated within one
// process.
t_object *memconn(const std::string &in)
{
    kivremote_memoryconnection_initclass();
    // These are variadic arguments, which get no conversion to a declared parameter type: the size
    // is cast to long by hand.
    return static_cast<t_object *>(object_new(gensym("nobox"), gensym("memoryconnection"),
                                              const_cast<char *>(in.data()), static_cast<long>(in.size())));
}

// Copies what was sent by its length and not up to a zero byte, because a message with arguments
// holds one. Call it before object_free(c), since it asks the connection itself.
std::string written(t_object *c)
{
    const char *data = nullptr;
    long len = 0;
    object_method(c, gensym("written"), &data, &len);
    return std::string(data ? data : "", static_cast<size_t>(len));
}

struct Read {
    t_kiv_err err = 0;
    std::string selector;
    std::vector<std::string> atoms;
    t_atom_long flags = 0;
    std::string content;
};

// Reads one message from `in` and copies it into plain values, which can be compared after the
// connection is gone. The pointers start null and the counts at zero, so whatever a refused
// message leaves unset reads as empty.
Read read_text(const std::string &in)
{
    t_object *c = memconn(in);
    Read r;
    t_symbol *s = nullptr;
    long ac = 0;
    t_atom *av = nullptr;
    t_atom_long clen = 0;
    char *content = nullptr;
    r.err = kivremote_readmessage(c, &s, &ac, &av, &r.flags, &clen, &content);
    r.selector = s ? s->name : "";
    for (long i = 0; i < ac; ++i) {
        char *t = nullptr;
        long n = 0;
        // A zero length and a null pointer ask atom_gettext to allocate the text, which is freed
        // after the copy.
        atom_gettext(1, av + i, &n, &t, gettext_raw);
        r.atoms.emplace_back(t ? t : "");
        sysmem_freeptr(t);
    }
    if (content)
        r.content.assign(content, static_cast<size_t>(clen));
    // The atoms and the content were handed over by the reader, so they are released here and not
    // with the connection.
    sysmem_freeptr(av);
    sysmem_freeptr(content);
    object_free(c);
    return r;
}

TEST(KivRemoteProtocol, WritesMessagesByteForByte)
{
    t_atom args[3];
    atom_setlong(args, 7);
    atom_setsym(args + 1, gensym("two words"));
    atom_setfloat(args + 2, 0.5);
    struct Case {
        long argc;
        t_atom_long flags;
        const char *content;
        // A std::string, as the line with arguments has a zero byte before its line end: 43
        // characters of text, the zero, then CR and LF make the 46 given below. Built without that
        // length, it would stop at the zero.
        std::string bytes;
    } cases[] = {
        {0, 0, nullptr, "remote message object_get\r\n"},
        {3, 0, nullptr, std::string("remote message object_get 7 \"two words\" 0.5\0\r\n", 46)},
        {0, 1, "hello", "remote flags 1 content-length 5 message object_get\r\nhello\r\n"},
    };
    for (const Case &k : cases) {
        t_object *c = memconn("");
        // `args` is passed in every case and argc alone decides what is written: with 0, no
        // argument appears. The 5 is the length of "hello", so a case with another content needs
        // its own length.
        EXPECT_EQ(kivremote_sendmessage(c, gensym("object_get"), k.argc, args, k.flags, k.content ? 5 : 0,
                                        k.content),
                  0);
        EXPECT_EQ(written(c), k.bytes);
        object_free(c);
    }
}

TEST(KivRemoteProtocol, ReadsWhatItWrites)
{
    t_atom args[2];
    // Space, quotes and backslash each need care in the written line: unescaped, this one symbol
    // would come back altered or as several atoms.
    atom_setsym(args, gensym("a \"quoted\" \\ name"));
    atom_setlong(args + 1, -3);
    t_object *c = memconn("");
    // The content has a line feed inside, so it survives only if the reader goes by the declared 3
    // bytes and not by lines.
    ASSERT_EQ(kivremote_sendmessage(c, gensym("object_method_typed"), 2, args, 1, 3, "a\nb"), 0);
    const Read r = read_text(written(c));
    object_free(c);
    EXPECT_EQ(r.err, 0);
    EXPECT_EQ(r.selector, "object_method_typed");
    EXPECT_EQ(r.atoms, (std::vector<std::string>{"a \"quoted\" \\ name", "-3"}));
    EXPECT_EQ(r.flags, 1);
    EXPECT_EQ(r.content, "a\nb");
}

// A reader that does not take the content is still told its length, and
// the content is read past so that the next message is whole.
TEST(KivRemoteProtocol, ContentNotTakenStillGivesItsLength)
{
    t_object *c = memconn("remote content-length 3 message one\r\nabc\r\nremote message two\r\n");
    t_symbol *s = nullptr;
    t_atom_long length = -1;
    EXPECT_EQ(kivremote_readmessage(c, &s, nullptr, nullptr, nullptr, &length, nullptr), 0);
    EXPECT_EQ(s, gensym("one"));
    EXPECT_EQ(length, 3);
    EXPECT_EQ(kivremote_readmessage(c, &s, nullptr, nullptr, nullptr, &length, nullptr), 0);
    EXPECT_EQ(s, gensym("two"));
    // `length` still held 3 from the first message, so the 0 shows that the reader sets it even
    // when no content is declared.
    EXPECT_EQ(length, 0);
    object_free(c);
}

TEST(KivRemoteProtocol, ReaderToleratesNoiseAndRefusesBrokenLines)
{
    struct Case {
        std::string in;
        t_kiv_err err;
        const char *selector;
        size_t atoms;
    } cases[] = {
        {"\r\n\r\njunk remote message object_free 4\r\n", 0, "object_free", 1},
        {"remote mess\rage object_free\r\n", 0, "object_free", 0},
        {"remote message object_free", -1, "", 0},                      // no line end
        {"hello there\r\n", -1, "", 0},                                 // no "remote "
        {"remote object_free 1\r\n", -1, "", 0},                        // no "message "
        {"remote content-length 10 message x\r\nabc", -1, "", 0},       // content cut short
        {"remote content-length 99999999999 message x\r\n", -1, "", 0}, // over the limit
        {"remote content-length -5 message x\r\n", -1, "", 0},
        {"", -1, "", 0},
    };
    for (const Case &k : cases) {
        // The first case skips blank lines and the junk before "remote "; the second drops a stray
        // CR inside a word. A refused line must give -1 and also leave no selector or atoms
        // behind.
        const Read r = read_text(k.in);
        EXPECT_EQ(r.err, k.err) << k.in;
        EXPECT_EQ(r.selector, k.selector) << k.in;
        EXPECT_EQ(r.atoms.size(), k.atoms) << k.in;
    }
}

TEST(KivRemoteProtocol, LongSelectorsAreCut)
{
    const Read r = read_text("remote message " + std::string(3000, 'q') + "\r\n");
    EXPECT_EQ(r.err, 0);
    // An overlong selector is no error: of 3000 letters the first 2047 are kept and the message
    // still counts as read.
    EXPECT_EQ(r.selector.size(), 2047u);
}

// A peer that declares a large content and sends little of it: the
// connection records the largest read the reader asks of it, which is the
// largest block it had to hold for it.
struct t_trickle {
    // Must stay first: the object pointer given to the reader is the same address the methods
    // below receive as t_trickle.
    t_object ob;
    long sent;    // content bytes handed out
    long largest; // the longest read asked for
};
t_kivclass *s_trickle = nullptr;

// Casts by way of void (*)(void), the neutral function type, to the `method` type that the class
// calls take.
template <class Fn> method M(Fn f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

// Stands in for the peer's header line, handed over without its line end. The block comes from
// sysmem_newptr and passes to the caller; `length` leaves out the closing zero.
t_atom_long trickle_readline(t_trickle *, char **line, long *length)
{
    const std::string header = "remote content-length 16000000 message object_free 1";
    *line = static_cast<char *>(sysmem_newptr(static_cast<long>(header.size() + 1)));
    std::memcpy(*line, header.c_str(), header.size() + 1);
    *length = static_cast<long>(header.size());
    return 0;
}

// Grants each request in full, however large, so the size of the reader's requests shows in
// `largest`. With requests of 64 KB, two are served (131072 bytes, past the 102400 limit) and the
// third gets -1.
t_atom_long trickle_read(t_trickle *x, char *buffer, long length)
{
    x->largest = std::max(x->largest, length);
    // 100 KB arrive, then the peer goes.
    if (x->sent >= 100 * 1024)
        return -1;
    std::memset(buffer, 'x', static_cast<size_t>(length));
    x->sent += length;
    return length;
}

TEST(KivRemoteProtocol, ADeclaredLargeContentIsReadAsItArrives)
{
    if (!s_trickle) {
        // The unary plus turns the lambda into a function pointer, which M can cast; a closure
        // object could not be. The class is registered once per process, hence the null check
        // around it.
        s_trickle = class_new("kvtrickle", M(+[]() { return object_alloc(s_trickle); }), nullptr,
                              sizeof(t_trickle), nullptr, 0);
        class_addmethod(s_trickle, M(trickle_readline), "readline", A_CANT, 0);
        class_addmethod(s_trickle, M(trickle_read), "read", A_CANT, 0);
        class_register(gensym("nobox"), s_trickle);
    }
    auto *c = static_cast<t_trickle *>(object_new(gensym("nobox"), gensym("kvtrickle")));
    ASSERT_NE(c, nullptr);
    t_symbol *s = nullptr;
    char *content = nullptr;
    t_atom_long length = 0;
    EXPECT_EQ(kivremote_readmessage(&c->ob, &s, nullptr, nullptr, nullptr, &length, &content), -1);
    EXPECT_EQ(content, nullptr) << "a content cut short is not handed over";
    // A reader that asked for the whole declared size at once would record 16000000 here, far
    // above 65536.
    EXPECT_LE(c->largest, 64 * 1024) << "no block of the declared 16 MB was taken for 100 KB";
    object_free(&c->ob);
}

} // namespace
