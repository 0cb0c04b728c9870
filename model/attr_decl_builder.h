// The attribute-attributes of a class attribute, declared in one chain after
// the attribute itself: AttrDecl{c, "name"}.label("…").save().paint().
// The patcher class and the box class declare their attributes this way.
#pragma once

#include "kiv_translation.h"
#include "kiv.h"

#include <initializer_list>

struct AttrDecl {
    t_kivclass *c;
    const char *name;

    AttrDecl &aa_long(const char *key, long v)
    {
        t_atom a;
        atom_setlong(&a, v);
        class_attr_addattr_atoms(c, name, key, gensym("long"), 0, 1, &a);
        return *this;
    }
    AttrDecl &aa_sym(const char *key, const char *text, bool translate)
    {
        t_atom a;
        atom_setsym(&a, gensym(translate ? str_tr(text) : text));
        class_attr_addattr_atoms(c, name, key, gensym("symbol"), 0, 1, &a);
        return *this;
    }
    AttrDecl &inv() { return aa_long("invisible", 1); }
    AttrDecl &label(const char *t) { return aa_sym("label", t, true); }
    AttrDecl &category(const char *t) { return aa_sym("category", t, true); }
    AttrDecl &style(const char *t) { return aa_sym("style", t, false); }
    AttrDecl &selfsave() { return aa_long("selfsave", 1); }
    AttrDecl &save() { return aa_long("save", 1); }
    AttrDecl &basic() { return aa_long("basic", 1); }
    AttrDecl &paint() { return aa_long("paint", 1); }
    // The default's text kept whole as one symbol: parsed into a symbol
    // attribute its numbers would read back as empty symbols.
    AttrDecl &deflt(const char *text)
    {
        class_attr_addattr_format(c, name, "default", gensym("symbol"), 0, "s", gensym(text));
        return *this;
    }
    // The default parsed as the given type.
    AttrDecl &deflt(const char *type, const char *text) { return parse("default", type, text); }
    AttrDecl &defaultname(const char *text) { return parse("defaultname", "float64", text); }
    AttrDecl &parse(const char *key, const char *type, const char *text)
    {
        class_attr_addattr_parse(c, name, key, gensym(type), 0, text);
        return *this;
    }
    AttrDecl &enumvals(std::initializer_list<const char *> words, bool translate = false)
    {
        t_atom av[16];
        long n = 0;
        for (const char *w : words)
            if (n < 16)
                atom_setsym(av + n++, gensym(translate ? str_tr(w) : w));
        class_attr_addattr_atoms(c, name, "enumvals", gensym("atom"), 0, n, av);
        return *this;
    }
};
