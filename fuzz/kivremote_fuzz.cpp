// Fuzzing the remote-object reader: any byte string fed as a connection's
// input must read as one message or be refused, never read past what it was
// given, and a message read must write back and read again the same.
#include "app/kivremote.h"
#include "kiv.h"

#include "kernel/object/startup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

t_object *memconn(const char *data, size_t size)
{
    return static_cast<t_object *>(object_new(gensym("nobox"), gensym("memoryconnection"),
                                              const_cast<char *>(data), static_cast<long>(size)));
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

t_kiv_err read_one(const char *data, size_t size, Message &m)
{
    t_object *c = memconn(data, size);
    const t_kiv_err err = kivremote_readmessage(c, &m.s, &m.ac, &m.av, &m.flags, &m.clen, &m.content);
    object_free(c);
    return err;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kernel_startup();
    kivremote_memoryconnection_initclass();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Message m;
    if (read_one(reinterpret_cast<const char *>(data), size, m) != 0) {
        if (m.s || m.ac || m.av || m.content)
            std::abort();
        return 0;
    }
    if (!m.s || m.clen < 0 || m.clen > k_kivremote_maxcontent || (m.clen > 0) != (m.content != nullptr))
        std::abort();
    // Selectors with blanks or line ends cannot be written back as one word.
    if (!m.s->name[0] || std::strpbrk(m.s->name, " \r\n"))
        return 0;
    t_object *out = memconn(nullptr, 0);
    if (kivremote_sendmessage(out, m.s, m.ac, m.av, m.flags, m.clen, m.content) != 0)
        std::abort();
    const char *bytes = nullptr;
    long len = 0;
    object_method(out, gensym("written"), &bytes, &len);
    const std::string once(bytes, static_cast<size_t>(len));
    object_free(out);
    Message again;
    if (read_one(once.data(), once.size(), again) != 0 || again.s != m.s || again.clen != m.clen ||
        (m.clen > 0 && std::memcmp(again.content, m.content, static_cast<size_t>(m.clen)) != 0))
        std::abort();
    return 0;
}
