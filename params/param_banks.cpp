/*
 * Keeps, for a parameter hub in the host application, an ordered list of banks that assign
 * parameter names to eight controls. param_banks_getbanks makes the list on first demand, from the
 * hub's saved dictionary or else from the mapping indexes, and it stays in a side table until
 * param_banks_free. Edits build a record, pass it through verify and only then touch the list,
 * where a bank's position equals its index field. The plain new, edit and delete calls queue a
 * report to the host device and an open banks window; the _fromcontroller variants change the same
 * list without one.
 */
#include "params/param_banks.h"

#include "params/param_hub_internal.h"
#include "kernel/platform/host_device.h"

#include "kernel/seams/seam_table.h"
#include "kiv_dictionary.h"
#include "model/editing/snapshot_edits.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

using namespace params;

namespace
{

t_symbol *sym(const char *s)
{
    return gensym(s);
}

// Casts by way of void (*)(), the neutral function type for such conversions. The signature is
// lost here, so whoever calls the method must pass the arguments the real function takes.
template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

t_symbol *dash()
{
    return sym("-");
}

// The banks of each hub that has made them, and the hub's pending change
// report. A side table keeps the hub's record as it is for the hubs that
// never have banks (all of them on a platform without the host
// application).
struct t_hub_banks {
    // The element at position i has index i; add and renumber keep this true, and lookups by bank
    // number rely on it.
    std::vector<t_param_bank> list;
    // Null until the first report; freed in param_banks_free.
    t_qelem *changed = nullptr;
    t_object *window = nullptr; // the banks window, once shown
};

// An unordered_map leaves its elements in place when it grows, so a list pointer from
// param_banks_getbanks stays good while other hubs are added. It ends when param_banks_free erases
// the hub's entry.
std::unordered_map<t_object *, t_hub_banks> &tables()
{
    static std::unordered_map<t_object *, t_hub_banks> t;
    return t;
}

// Turns a plain object pointer into the hub record after checking the class name, so an object of
// another class gives null instead of being read as a hub.
t_param_hub *hub_of(t_object *hub)
{
    return hub && object_classname(hub) == sym("param_hub") ? reinterpret_cast<t_param_hub *>(hub) : nullptr;
}

// All eight controls start as "-", the mark for an unassigned control; it is stored instead of a
// null or empty name.
t_param_bank blank(t_atom_long index)
{
    t_param_bank b{};
    b.index = index;
    b.name = sym("");
    for (t_symbol *&p : b.parameters)
        p = dash();
    return b;
}

void bankschanged_qfn(t_object *hub)
{
    if (t_param_hub *x = hub_of(hub))
        hostdevice_send(x->device, sym("bankschanged"));
    // The entry and the window are looked up when the report runs, not when it was queued, so a
    // window forgotten in between is not sent anything.
    auto it = tables().find(hub);
    if (it != tables().end() && it->second.window)
        object_method(it->second.window, sym("addsomerows"), &it->second.list);
}

// The window class lives with the windows and is made by name.
void showbankswindow(t_object *hub)
{
    std::vector<t_param_bank> *banks = param_banks_getbanks(hub);
    if (!banks || banks->empty())
        return;
    // The entry exists already, since param_banks_getbanks returned its list; the reference stays
    // valid while the window is made.
    t_hub_banks &t = tables()[hub];
    if (t.window) {
        object_method(t.window, sym("vis"));
        return;
    }
    t_atom a;
    atom_setobj(&a, hub);
    // If this fails, window stays null and the next call tries again.
    t.window = static_cast<t_object *>(object_new_typed(sym("nobox"), sym("param_banks_window"), 1, &a));
    if (!t.window)
        return;
    // Attaches the hub to the window; param_banks_forget_window undoes it.
    object_attach_byptr_register(hub, t.window, sym("nobox"));
    object_method(t.window, sym("addsomerows"), banks);
}

// On the main thread after the event that changed the banks; the changes
// of one event make one report, and a hub that goes takes its report along.
void report(t_object *hub)
{
    auto it = tables().find(hub);
    if (it == tables().end())
        return;
    // The queue element is made once per hub and reused; setting it again before it has run adds
    // no second report.
    if (!it->second.changed)
        it->second.changed = qelem_new(hub, as_method(bankschanged_qfn));
    qelem_set(it->second.changed);
}

// Empty names become "-" silently; names without an automatable indexed
// parameter become "-" with a line each. False for a refused record.
bool verify(t_param_hub *x, t_object *requester, t_param_bank &b)
{
    if (b.index < 0) {
        object_error(requester, "bad index for parameter bank");
        return false;
    }
    // Replaces a null name with the empty symbol, so an accepted bank has a name that can be saved
    // and returned.
    if (!b.name)
        b.name = sym("");
    for (t_symbol *&name : b.parameters) {
        if (!name || name == sym("")) {
            name = dash();
            continue;
        }
        if (name == dash())
            continue;
        t_param_object *p = nullptr;
        // Without a current set no name can be found, so names other than "-" are all dropped. If
        // several indexed parameters share a long name, the last one is taken.
        if (x->st->current)
            for (t_param_object *q : x->st->current->indexed)
                if (q && q->longname == name)
                    p = q;
        if (!p) {
            object_post(requester, "parameter '%s' not found", name->name);
            name = dash();
        } else if (p->type == 3 || p->type == 4) {
            object_post(requester, "parameter '%s' cannot be automated (nor in a bank)", name->name);
            name = dash();
        }
    }
    // An accepted record is a real bank. Editing a placeholder therefore makes it real, and a
    // later add at its index moves it up instead of replacing it.
    b.placeholder = 0;
    return true;
}

// Numbers become names by their printed form: the integer 12 gives "12" and the float 1.5 gives
// "1.5".
t_symbol *atom_text(const t_atom *a)
{
    if (atom_gettype(a) == A_SYM)
        return atom_getsym(a);
    char text[64];
    if (atom_gettype(a) == A_FLOAT)
        std::snprintf(text, sizeof text, "%g", atom_getfloat(a));
    else
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(atom_getlong(a)));
    return sym(text);
}

t_param_bank record_from(std::vector<t_param_bank> &banks, long index, t_symbol *name, long count, t_atom *names)
{
    // A negative index means "append": with three banks, -1 becomes index 3. Names past the eighth
    // are ignored, and controls without a name keep "-".
    t_param_bank b = blank(index < 0 ? t_atom_long(banks.size()) : index);
    b.name = name ? name : sym("");
    for (long i = 0; i < std::min<long>(count, 8) && names; i++)
        b.parameters[i] = atom_text(names + i);
    return b;
}

// Restores index == position after an insertion or removal has shifted the banks.
void renumber(std::vector<t_param_bank> &banks)
{
    for (size_t i = 0; i < banks.size(); i++)
        banks[i].index = t_atom_long(i);
}

// A new index past the end fills the gap with placeholders; a placeholder
// is replaced; a real bank moves up with those after it.
void add(std::vector<t_param_bank> &banks, const t_param_bank &b)
{
    // The index must not be negative here, or the conversion would give a huge position; verify
    // has refused such records before.
    const size_t at = size_t(b.index);
    if (at >= banks.size()) {
        // With two banks and a new index 4, positions 2 and 3 get placeholders and the bank lands
        // at 4.
        while (banks.size() < at) {
            t_param_bank gap = blank(t_atom_long(banks.size()));
            gap.placeholder = 1;
            banks.push_back(gap);
        }
        banks.push_back(b);
    } else if (banks[at].placeholder) {
        banks[at] = b;
    } else {
        // Inserting at 1 in a list of three moves the banks at 1 and 2 to 2 and 3, so their index
        // fields have to be written anew.
        banks.insert(banks.begin() + long(at), b);
        renumber(banks);
    }
}

long newbank_impl(t_object *hub, t_object *requester, long index, t_symbol *name, long count, t_atom *names)
{
    std::vector<t_param_bank> *banks = param_banks_getbanks(hub);
    if (!banks || !name)
        return -1;
    t_param_bank b = record_from(*banks, index, name, count, names);
    // A non-null list proves that hub passed the class check, so hub_of cannot return null here.
    // The list is changed only after verify accepts the record.
    if (!verify(hub_of(hub), requester, b))
        return -1;
    add(*banks, b);
    return 0;
}

// Plain names for the controls in order, or control/name pairs; an error
// stops the pairs, those applied so far stay.
void parse_edit(t_param_bank &b, long count, t_atom *av)
{
    if (count <= 0 || !av)
        return;
    // The first atom chooses the form. Three plain names set controls 0 to 2 and leave 3 to 7 as
    // they were; "0 cutoff 3 gain" sets controls 0 and 3 only.
    if (atom_gettype(av) == A_SYM) {
        for (long i = 0; i < std::min<long>(count, 8); i++)
            b.parameters[i] = atom_text(av + i);
        return;
    }
    const auto kind = [](const t_atom *a) {
        return atom_gettype(a) == A_LONG ? "int" : atom_gettype(a) == A_FLOAT ? "float"
                                              : atom_gettype(a) == A_SYM   ? "symbol"
                                                                           : "unknown";
    };
    for (long i = 0; i < count; i += 2) {
        if (count - i < 2) {
            object_error(nullptr,
                         "edit bank: incorrect number of arguments, expected a multiple of 2 (index/name pairs)");
            return;
        }
        if (atom_gettype(av + i) != A_LONG) {
            object_error(nullptr, "edit bank: bad argument, expected int, got %s", kind(av + i));
            return;
        }
        if (atom_gettype(av + i + 1) != A_SYM) {
            object_error(nullptr, "edit bank: bad argument, expected symbol, got %s", kind(av + i + 1));
            return;
        }
        const t_atom_long control = atom_getlong(av + i);
        if (control < 0 || control > 7) {
            object_error(nullptr, "edit bank: bad argument, index must be between 0 and %d", 7);
            return;
        }
        b.parameters[control] = atom_getsym(av + i + 1);
    }
}

// Overwrites the bank at an existing index, where add would insert; an index past the end goes
// through add and may create placeholders.
void store(std::vector<t_param_bank> &banks, const t_param_bank &b)
{
    if (size_t(b.index) < banks.size())
        banks[size_t(b.index)] = b;
    else
        add(banks, b);
}

long editbank_impl(t_object *hub, t_object *requester, long index, t_symbol *name, long count, t_atom *names,
                   bool quiet)
{
    std::vector<t_param_bank> *banks = param_banks_getbanks(hub);
    if (!banks || index < 0)
        return -1;
    if (size_t(index) >= banks->size()) {
        if (!quiet)
            object_error(requester, "cannot edit missing bank %d", int(index));
        return -1;
    }
    // Works on a copy, so a record that verify refuses leaves the stored bank untouched.
    t_param_bank b = (*banks)[size_t(index)];
    b.index = index;
    // A null name or "-" means that the bank keeps its present name.
    if (name && name != dash())
        b.name = name;
    parse_edit(b, count, names);
    if (!verify(hub_of(hub), requester, b))
        return -1;
    store(*banks, b);
    return 0;
}

long deletebank_impl(t_object *hub, t_object *requester, long index, bool &deleted)
{
    deleted = false;
    if (index < 0)
        return -1;
    std::vector<t_param_bank> *banks = param_banks_getbanks(hub);
    if (!banks)
        return 0;
    if (size_t(index) >= banks->size()) {
        // Reached for index 0 only when the list is empty. A missing bank still returns 0, so
        // callers must look at deleted to learn whether the list changed.
        if (index == 0)
            object_error(requester, "cannot delete Best of Bank");
        else
            object_error(requester, "cannot delete missing bank %d", int(index));
        return 0;
    }
    banks->erase(banks->begin() + index);
    renumber(*banks);
    deleted = true;
    return 0;
}

// Bank 0 holds mapping indexes 1 to 8, bank 1 holds 9 to 16, and so on;
// at least bank 0 is made.
void fromautomapping(t_param_hub *x, std::vector<t_param_bank> &banks)
{
    if (!x->st->current)
        return;
    // i is the first mapping index of the bank being built: 1, 9, 17 and so on.
    for (t_atom_long i = 1;; i += 8) {
        t_param_bank b = blank((i - 1) / 8);
        // Unmapped controls are left empty rather than "-"; verify turns them into "-" without
        // posting a line.
        for (t_symbol *&p : b.parameters)
            p = sym("");
        t_atom_long highest = 0;
        for (t_param_object *p : x->st->current->list) {
            if (!p)
                continue;
            const t_atom_long m = p->mapping_index;
            // Mapping index 10 falls in the second pass, where i is 9, and takes control 1. When
            // two parameters share a mapping index, the later one in the list wins.
            if (m >= i && m < i + 8)
                b.parameters[m - i] = p->longname ? p->longname : sym("");
            highest = std::max(highest, m);
        }
        if (verify(x, nullptr, b))
            add(banks, b);
        // highest covers the whole list, not just this bank. With a highest index of 10 the first
        // pass goes on, as 10 is not below 9, and the second stops, as 10 is below 17. Empty banks
        // in the middle are kept this way.
        if (highest < i + 8)
            break;
    }
    report(&x->ob);
}

bool load(t_param_hub *x, std::vector<t_param_bank> &banks, t_dictionary *d)
{
    if (!d)
        return false;
    long n = 0;
    t_symbol **keys = nullptr;
    // The keys serve only to reach the entries; the index stored inside an entry decides its
    // place.
    dictionary_getkeys(d, &n, &keys);
    std::vector<t_param_bank> read;
    for (long i = 0; i < n; i++) {
        t_dictionary *e = nullptr;
        if (dictionary_getdictionary(d, keys[i], reinterpret_cast<t_object **>(&e)) != 0 || !e)
            continue;
        t_atom_long index = 0;
        t_symbol *name = nullptr;
        long ac = 0;
        t_atom *av = nullptr;
        // An entry lacking any of the three values is skipped, and the rest are still loaded.
        if (dictionary_getlong(e, sym("index"), &index) != 0 || dictionary_getsym(e, sym("name"), &name) != 0 ||
            dictionary_getatoms(e, sym("parameters"), &ac, &av) != 0)
            continue;
        t_param_bank b = record_from(banks, long(index), name, ac, av);
        // Accepted records are gathered first and added after sorting. Added in key order, a bank
        // 2 read before bank 0 would create placeholders first.
        if (verify(x, nullptr, b))
            read.push_back(b);
    }
    if (keys)
        dictionary_freekeys(d, n, keys);
    // Adding in index order keeps every bank where its index says.
    std::stable_sort(read.begin(), read.end(),
                     [](const t_param_bank &a, const t_param_bank &b) { return a.index < b.index; });
    for (const t_param_bank &b : read)
        add(banks, b);
    return true;
}

} // namespace

void param_banks_init(void)
{
    static t_paramedit_services s_services{};
    // Starts from the installed table, so the services not set below keep their functions.
    if (const t_paramedit_services *t = t_seam_table<t_paramedit_services>::installed())
        s_services = *t;
    s_services.bank_count = param_banks_getbankcount;
    s_services.bank_new = [](t_object *hub, t_object *box, long index, t_symbol *name, long count, t_atom *names) {
        return t_kiv_err(param_banks_newbank_fromcontroller(hub, box, index, name, count, names));
    };
    s_services.bank_delete = [](t_object *hub, t_object *box, long index) {
        return t_kiv_err(param_banks_deletebank_fromcontroller(hub, box, index));
    };
    s_services.bank_edit = [](t_object *hub, t_object *box, long index, t_symbol *name, long count, t_atom *names) {
        return t_kiv_err(param_banks_editbank_fromcontroller(hub, box, index, name, count, names));
    };
    s_services.bank_name = param_banks_getbankname;
    s_services.bank_paramnames = [](t_object *hub, long index, long count, t_symbol **names) {
        // Goes through a temporary atom array because the service hands out symbols. "-" becomes
        // the empty symbol, so users of the service do not see the internal mark.
        std::vector<t_atom> a(size_t(std::max(0L, count)));
        param_banks_getbankparamnames(hub, index, count, a.data());
        for (long i = 0; i < count; i++) {
            t_symbol *s = atom_getsym(&a[size_t(i)]);
            names[i] = s == dash() ? sym("") : s;
        }
    };
    paramedit_services_set(&s_services);
}

namespace
{

long state_get(t_object *hub, void *, long *argc, t_atom **argv)
{
    if (!argc || !argv)
        return -1;
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != 0)
        return -4;
    // param_banks_todictionary does not create banks, so reading the attribute of a hub without
    // them gives an empty dictionary.
    atom_setobj(*argv, param_banks_todictionary(hub));
    return 0;
}

long state_set(t_object *hub, void *, long argc, t_atom *argv)
{
    t_object *d = argc > 0 && argv && atom_gettype(argv) == A_OBJ ? static_cast<t_object *>(atom_getobj(argv))
                                                                 : nullptr;
    // Anything but a dictionary object is refused before the existing banks are cleared.
    if (!d || object_classname(d) != sym("dictionary"))
        return -1;
    param_banks_fromdictionary(hub, reinterpret_cast<t_dictionary *>(d));
    return 0;
}

} // namespace

void param_banks_addmethods(t_kivclass *c)
{
    const auto m = [](auto f) { return as_method(f); };
    class_addmethod(c, m(param_banks_newbank), "newbank", A_CANT, 0);
    class_addmethod(c, m(param_banks_editbank), "editbank", A_CANT, 0);
    class_addmethod(c, m(param_banks_deletebank), "deletebank", A_CANT, 0);
    class_addmethod(c, m(param_banks_getbankcount), "getbankcount", A_CANT, 0);
    class_addmethod(c, m(param_banks_getbankname), "getbankname", A_CANT, 0);
    class_addmethod(c, m(param_banks_getbankparameters), "getbankparameters", A_CANT, 0);
    class_addmethod(c, m(param_banks_getbankparamnames), "getbankparamnames", A_CANT, 0);
    class_addmethod(c, m(showbankswindow), "showbankswindow", A_CANT, 0);
    class_addattr(c, attribute_new("parameterbanks_state", sym("object"), 0, m(state_get), m(state_set)));
    // Hides the attribute, which carries saved state rather than a setting.
    class_attr_addattr_parse(c, "parameterbanks_state", "invisible", sym("long"), 0, "1");
}

// Tests for an entry without creating one, unlike param_banks_getbanks. True also when the list is
// empty.
bool param_banks_made(t_object *hub)
{
    return tables().count(hub) != 0;
}

std::vector<t_param_bank> *param_banks_getbanks(t_object *hub)
{
    t_param_hub *x = hub_of(hub);
    if (!x)
        return nullptr;
    auto it = tables().find(hub);
    if (it != tables().end())
        return &it->second.list;
    // Tested before the entry is created, so a hub outside the host application stays out of the
    // table and later calls ask again.
    if (!hostdevice_is_host(x->device))
        return nullptr;
    // The entry has to exist before loading, because report does nothing for a hub that is not in
    // the table.
    std::vector<t_param_bank> &banks = tables()[hub].list;
    t_dictionary *saved = nullptr;
    if (x->st->cached && dictionary_getdictionary(x->st->cached, sym("parameterbanks"),
                                                  reinterpret_cast<t_object **>(&saved)) == 0 &&
        saved) {
        load(x, banks, saved);
        report(hub);
    } else {
        fromautomapping(x, banks);
    }
    return &banks;
}

long param_banks_getbankcount(t_object *hub)
{
    std::vector<t_param_bank> *banks = param_banks_getbanks(hub);
    return banks ? long(banks->size()) : 0;
}

t_symbol *param_banks_getbankname(t_object *hub, long index)
{
    std::vector<t_param_bank> *banks = param_banks_getbanks(hub);
    // A negative index reads bank 0; an index past the end gives the empty name.
    index = std::max(0L, index);
    return banks && size_t(index) < banks->size() ? (*banks)[size_t(index)].name : sym("");
}

long param_banks_getbankparameters(t_object *hub, long index, long n, int32_t *out)
{
    if (!out)
        return -2;
    // The whole output is set to -1 first, so entries past the eighth control, or all of them when
    // the bank is missing, still hold a defined value.
    std::fill(out, out + std::max(0L, n), -1);
    std::vector<t_param_bank> *banks = param_banks_getbanks(hub);
    index = std::max(0L, index);
    if (banks && size_t(index) < banks->size())
        for (long i = 0; i < std::min(n, 8L); i++)
            out[i] = int32_t(param_hub_get_param_index(hub, (*banks)[size_t(index)].parameters[i]));
    return 0;
}

long param_banks_getbankparamnames(t_object *hub, long index, long n, t_atom *out)
{
    if (!out)
        return -2;
    // Fills all n entries, so a missing bank reads as unassigned controls.
    for (long i = 0; i < n; i++)
        atom_setsym(out + i, dash());
    std::vector<t_param_bank> *banks = param_banks_getbanks(hub);
    index = std::max(0L, index);
    if (banks && size_t(index) < banks->size())
        for (long i = 0; i < std::min(n, 8L); i++) {
            t_symbol *s = (*banks)[size_t(index)].parameters[i];
            atom_setsym(out + i, s && s != sym("") ? s : dash());
        }
    return 0;
}

long param_banks_newbank(t_object *hub, t_object *requester, long index, t_symbol *name, long count,
                         t_atom *names)
{
    const long r = newbank_impl(hub, requester, index, name, count, names);
    if (r == 0)
        report(hub);
    return r;
}

long param_banks_editbank(t_object *hub, t_object *requester, long index, t_symbol *name, long count,
                          t_atom *names)
{
    const long r = editbank_impl(hub, requester, index, name, count, names, false);
    if (r == 0)
        report(hub);
    return r;
}

long param_banks_deletebank(t_object *hub, t_object *requester, long index)
{
    bool deleted = false;
    const long r = deletebank_impl(hub, requester, index, deleted);
    // Tests deleted rather than r, since r is 0 for a missing bank too.
    if (deleted)
        report(hub);
    return r;
}

// Same change as param_banks_newbank, but no report is queued.
long param_banks_newbank_fromcontroller(t_object *hub, t_object *box, long index, t_symbol *name, long count,
                                        t_atom *names)
{
    return newbank_impl(hub, box, index, name, count, names);
}

// Queues no report, and a missing bank fails with -1 without an error line.
long param_banks_editbank_fromcontroller(t_object *hub, t_object *box, long index, t_symbol *name, long count,
                                         t_atom *names)
{
    return editbank_impl(hub, box, index, name, count, names, true);
}

long param_banks_deletebank_fromcontroller(t_object *hub, t_object *box, long index)
{
    bool deleted = false;
    return deletebank_impl(hub, box, index, deleted);
}

// Takes a complete record instead of atoms. The index may lie past the end, in which case store
// appends the bank and fills the gap.
long param_banks_editbank_direct(t_object *hub, t_object *requester, const t_param_bank *record)
{
    std::vector<t_param_bank> *banks = param_banks_getbanks(hub);
    if (!banks || !record)
        return -1;
    t_param_bank b = *record;
    if (!verify(hub_of(hub), requester, b))
        return -1;
    store(*banks, b);
    report(hub);
    return 0;
}

t_dictionary *param_banks_todictionary(t_object *hub)
{
    // Returns an empty dictionary for a hub without banks and does not make them. The layout, with
    // index, name and eight parameters per entry, is what load reads back.
    t_dictionary *d = dictionary_new();
    auto it = tables().find(hub);
    if (!d || it == tables().end())
        return d;
    for (const t_param_bank &b : it->second.list) {
        t_dictionary *e = dictionary_new();
        dictionary_appendlong(e, sym("index"), b.index);
        dictionary_appendsym(e, sym("name"), b.name);
        t_atom names[8];
        for (int i = 0; i < 8; i++)
            atom_setsym(names + i, b.parameters[i]);
        dictionary_appendatoms(e, sym("parameters"), 8, names);
        char key[32];
        std::snprintf(key, sizeof key, "%ld", long(b.index));
        dictionary_appenddictionary(d, sym(key), reinterpret_cast<t_object *>(e));
    }
    return d;
}

void param_banks_fromdictionary(t_object *hub, t_dictionary *d)
{
    std::vector<t_param_bank> *banks = param_banks_getbanks(hub);
    if (!banks)
        return;
    // Cleared before loading, because add would otherwise insert the loaded banks among the old
    // ones. With a null d the list stays empty, and the change is reported all the same.
    banks->clear();
    load(hub_of(hub), *banks, d);
    report(hub);
}

// Empties the list but keeps the entry, so param_banks_getbanks then returns the empty list
// instead of rebuilding it. No report is queued.
void param_banks_clear(t_object *hub)
{
    auto it = tables().find(hub);
    if (it != tables().end())
        it->second.list.clear();
}

t_object *param_banks_getwindow(t_object *hub)
{
    auto it = tables().find(hub);
    return it != tables().end() ? it->second.window : nullptr;
}

bool param_banks_forget_window(t_object *hub, t_object *sender)
{
    auto it = tables().find(hub);
    // Acts only when sender is the window on record, so a notice from another object leaves the
    // pointer alone.
    if (it == tables().end() || !sender || it->second.window != sender)
        return false;
    object_detach_byptr(hub, sender);
    it->second.window = nullptr;
    return true;
}

void param_banks_free(t_object *hub)
{
    auto it = tables().find(hub);
    if (it == tables().end())
        return;
    // Freed before the entry goes, as the entry holds the sole pointer to it; a queued report
    // would otherwise still run with the departed hub.
    if (it->second.changed)
        qelem_free(it->second.changed);
    tables().erase(it);
}
