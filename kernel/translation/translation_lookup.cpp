#include "kernel/translation/translation_lookup.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// The map is a plain hash table of few slots, each a locked list: with a
// table of thousands of entries a probe would walk hundreds of them. The
// lookup reads a flat open-addressed copy of the pairs instead, made when
// the map is installed and kept current by the layer's own stores. It is
// filled during early start-up, before other threads run, and read without
// a lock afterwards.
struct Index {
    std::vector<std::pair<t_symbol *, t_symbol *>> slots = std::vector<std::pair<t_symbol *, t_symbol *>>(64);
    size_t count = 0;

    static size_t hash(const t_symbol *s)
    {
        auto v = reinterpret_cast<uintptr_t>(s);
        v ^= v >> 17;
        v *= 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(v >> 7);
    }

    void clear()
    {
        slots.assign(64, {nullptr, nullptr});
        count = 0;
    }

    void grow()
    {
        std::vector<std::pair<t_symbol *, t_symbol *>> old;
        old.swap(slots);
        slots.assign(old.size() * 2, {nullptr, nullptr});
        count = 0;
        for (const auto &p : old)
            if (p.first)
                put(p.first, p.second);
    }

    void put(t_symbol *key, t_symbol *value)
    {
        if ((count + 1) * 2 > slots.size())
            grow();
        const size_t mask = slots.size() - 1;
        for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            if (slots[i].first == key) {
                slots[i].second = value;
                return;
            }
            if (!slots[i].first) {
                slots[i] = {key, value};
                ++count;
                return;
            }
        }
    }

    // Null when the key has no entry.
    const std::pair<t_symbol *, t_symbol *> *find(const t_symbol *key) const
    {
        const size_t mask = slots.size() - 1;
        for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            if (slots[i].first == key)
                return &slots[i];
            if (!slots[i].first)
                return nullptr;
        }
    }
};

std::atomic<t_hashtab *> s_map{nullptr};
Index s_index;

// Quoted results of mayquote live here until the next quoting call.
char s_quotebuf[32768];

t_atom_long copy_entry(t_hashtab_entry *e, void *)
{
    s_index.put(e->key, reinterpret_cast<t_symbol *>(e->value));
    return 0;
}

} // namespace

namespace translation
{
void store(t_hashtab *table, t_symbol *key, t_symbol *value)
{
    if (!table || !key)
        return;
    t_atom_long flags = CONTAINER_FLAG_DATA;
    if (table == s_map.load(std::memory_order_acquire)) {
        // The index holds every entry of the installed map: a key it lacks
        // is new, and the map need not walk a slot looking for it.
        if (!s_index.find(key))
            flags |= HASHTAB_FLAG_NOSEARCH;
        s_index.put(key, value);
    }
    hashtab_storeflags(table, key, reinterpret_cast<t_object *>(value), flags);
}
} // namespace translation

void translation_core_map(t_hashtab *map)
{
    s_map.store(nullptr, std::memory_order_release);
    s_index.clear();
    if (map)
        hashtab_funall(map, copy_entry, nullptr);
    s_map.store(map, std::memory_order_release);
}

t_hashtab *translation_core_getmap(void)
{
    return s_map.load(std::memory_order_acquire);
}

t_symbol *symbol_tr(t_symbol *s)
{
    if (!s || !s_map.load(std::memory_order_acquire))
        return s;
    const auto *e = s_index.find(s);
    return e ? e->second : s;
}

t_symbol *gensym_tr(const char *text)
{
    return symbol_tr(gensym(text));
}

const char *str_tr(const char *text)
{
    if (!text || !s_map.load(std::memory_order_acquire))
        return text;
    t_symbol *t = symbol_tr(gensym(text));
    return t ? t->name : text;
}

int sprintf_tr(char *dst, const char *format, ...)
{
    const char *f = str_tr(format);
    va_list ap;
    va_start(ap, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The table readers refuse a translation whose conversions differ from
    // its source's, so the arguments always fit the translated format.
    const int n = std::vsprintf(dst, f, ap);
#pragma GCC diagnostic pop
    va_end(ap);
    return n;
}

const char *mayquote(const char *text)
{
    if (!text)
        return text;
    const size_t n = std::strlen(text);
    if (n > 0 && text[0] == '"' && text[n - 1] == '"')
        return text;
    if (!std::memchr(text, ' ', n))
        return text;
    // Quote, text, quote and terminator must fit; a longer text is handed
    // back unquoted rather than cut.
    if (n + 3 > sizeof s_quotebuf)
        return text;
    s_quotebuf[0] = '"';
    std::memcpy(s_quotebuf + 1, text, n);
    s_quotebuf[n + 1] = '"';
    s_quotebuf[n + 2] = '\0';
    return s_quotebuf;
}
