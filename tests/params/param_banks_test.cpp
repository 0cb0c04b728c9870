// Parameter banks of a hub whose device is the host application's: made
// from the mapping indexes, kept without gaps (placeholders fill them, a
// new bank at a taken index moves the others up), edited by names or
// control/name pairs, deleted with renumbering, saved and read back; and
// none at all without such a device.

#include "params_test_support.h"

#include "params/param_banks.h"
#include "params/param_hub_internal.h"

#include "kiv_dictionary.h"

#include <string>
#include <vector>

using namespace paramtest;

namespace
{

// A minimal device that counts the bankschanged messages it gets. ob has to stay the first member,
// because the same memory is used both as a t_object and as a Device.
struct Device {
    t_object ob;
    long changes;
};

t_kivclass *device_class()
{
    // The static makes the class once, however many tests ask for it. The unary plus turns the
    // lambda into a plain function pointer, which works only as long as it captures nothing.
    static t_kivclass *c = [] {
        t_kivclass *k = class_new("kft_device", nullptr, nullptr, sizeof(Device), nullptr, 0);
        auto changed = [](Device *d) { d->changes++; };
        class_addmethod(k, fn(+changed), "bankschanged", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Fixture that gives the hub a device, without which it has no banks. Tests make parameters, call
// regather, attach the device through hosted, and then edit banks and read them back with names
// and bank_names.
class Banks : public ParamFixture
{
  protected:
    void SetUp() override
    {
        ParamFixture::SetUp();
        device_ = static_cast<Device *>(object_alloc(device_class()));
    }
    void TearDown() override
    {
        // The hub still points at device_, so the banks are freed and the pointer cleared before
        // the base class tears down, and the device itself is freed last. A test that made no hub
        // skips this step.
        if (t_object *h = parameter_get_hub_for_patcher(patcher_, 0)) {
            param_banks_free(h);
            reinterpret_cast<params::t_param_hub *>(h)->device = nullptr;
        }
        ParamFixture::TearDown();
        object_free(device_);
    }
    // The hub, its device the host application's.
    t_object *hosted()
    {
        t_object *h = hub();
        reinterpret_cast<params::t_param_hub *>(h)->device = &device_->ob;
        return h;
    }
    std::vector<std::string> names(long bank)
    {
        // Always asks for eight controls. A control without a parameter, or a bank that does not
        // exist, reads as "-", so each atom can be taken as a symbol.
        t_atom a[8];
        param_banks_getbankparamnames(hub(), bank, 8, a);
        std::vector<std::string> out;
        for (const t_atom &x : a)
            out.push_back(atom_getsym(&x)->name);
        return out;
    }
    std::vector<std::string> bank_names()
    {
        std::vector<std::string> out;
        for (long i = 0; i < param_banks_getbankcount(hub()); i++)
            out.push_back(param_banks_getbankname(hub(), i)->name);
        return out;
    }
    // Passes the result code through, so tests can expect -1 for a refusal. With no names given,
    // the count is 0 and the new bank has empty controls.
    long newbank(long index, const char *name, std::vector<const char *> params = {})
    {
        std::vector<t_atom> a(params.size());
        for (size_t i = 0; i < params.size(); i++)
            atom_setsym(&a[i], gensym(params[i]));
        return param_banks_newbank(hub(), nullptr, index, gensym(name), long(a.size()), a.data());
    }
    Device *device_ = nullptr;
};

const std::vector<std::string> k_empty(8, "-");

TEST_F(Banks, MappingIndexesFillBanksOfEightAndTheDeviceHearsOfIt)
{
    t_param_object *a = numeric("alpha"), *b = numeric("beta"), *c = numeric("gamma");
    // Mapping indexes count from 1 and banks hold eight. Index 1 is bank 0, control 0; for 12, (12
    // - 1) / 8 gives bank 1 with remainder 3, so gamma is its control 3.
    a->mapping_index = 1;
    b->mapping_index = 2;
    c->mapping_index = 12;
    regather();
    t_object *h = hosted();
    ASSERT_EQ(param_banks_getbankcount(h), 2);
    EXPECT_EQ(names(0), (std::vector<std::string>{"alpha", "beta", "-", "-", "-", "-", "-", "-"}));
    EXPECT_EQ(names(1), (std::vector<std::string>{"-", "-", "-", "gamma", "-", "-", "-", "-"}));
    // Ten entries are asked for although a bank has eight controls. The surplus ones must be
    // filled with -1 and not left unset.
    int32_t indexes[10];
    param_banks_getbankparameters(h, 0, 10, indexes);
    EXPECT_EQ(indexes[0], param_hub_get_param_index(h, gensym("alpha")));
    EXPECT_GE(indexes[0], 0);
    EXPECT_EQ(indexes[2], -1);
    EXPECT_EQ(indexes[9], -1) << "past the eight controls";
    EXPECT_EQ(names(7), k_empty) << "a missing bank";
    EXPECT_EQ(device_->changes, 0) << "reported after the event";
    sched_dequeue();
    EXPECT_EQ(device_->changes, 1);
}

TEST_F(Banks, GapsGetPlaceholdersATakenIndexMovesTheOthersUpAndDeletingRenumbers)
{
    numeric("alpha");
    regather();
    hosted();
    // alpha has no mapping index, yet there is one bank to begin with. Asking for index 3 next
    // therefore needs placeholders at 1 and 2.
    ASSERT_EQ(param_banks_getbankcount(hub()), 1);
    EXPECT_EQ(newbank(3, "three", {"alpha"}), 0);
    EXPECT_EQ(bank_names(), (std::vector<std::string>{"", "", "", "three"}));
    EXPECT_EQ(newbank(1, "one"), 0);
    EXPECT_EQ(bank_names(), (std::vector<std::string>{"", "one", "", "three"})) << "the placeholder is replaced";
    // Index 1 now holds an ordinary bank, so it is moved and not replaced: one goes from 1 to 2,
    // the placeholder from 2 to 3, and three from 3 to 4.
    EXPECT_EQ(newbank(1, "newone"), 0);
    EXPECT_EQ(bank_names(), (std::vector<std::string>{"", "newone", "one", "", "three"}));
    EXPECT_EQ(newbank(-1, "last"), 0);
    EXPECT_EQ(bank_names().back(), "last");
    // An index of -1 appends. last went to index 5, so this bank is number 6, which is where its
    // names are read.
    EXPECT_EQ(newbank(-1, "x", {"nosuch", "alpha", ""}), 0);
    EXPECT_EQ(names(6), (std::vector<std::string>{"-", "alpha", "-", "-", "-", "-", "-", "-"}))
        << "an unknown name becomes an empty control";
    EXPECT_EQ(param_banks_newbank(hub(), nullptr, 0, nullptr, 0, nullptr), -1) << "no name";

    EXPECT_EQ(param_banks_deletebank(hub(), nullptr, 1), 0);
    EXPECT_EQ(bank_names(), (std::vector<std::string>{"", "one", "", "three", "last", "x"}));
    // An index past the end counts as done and returns 0, while a negative one is refused. Neither
    // changes the six banks left by the first deletion.
    EXPECT_EQ(param_banks_deletebank(hub(), nullptr, 40), 0) << "nothing to delete";
    EXPECT_EQ(param_banks_deletebank(hub(), nullptr, -1), -1);
    EXPECT_EQ(param_banks_getbankcount(hub()), 6);
}

TEST_F(Banks, EditsTakeNamesOrPairsAndStopAtABadPair)
{
    numeric("alpha");
    numeric("beta");
    regather();
    hosted();
    ASSERT_EQ(newbank(1, "named"), 0);
    t_atom pairs[4];
    atom_setlong(pairs, 0);
    atom_setsym(pairs + 1, gensym("alpha"));
    // Controls run from 0 to 7, so 9 is invalid. The edit stops there and beta is not placed, but
    // the call still returns 0 and alpha stays in control 0.
    atom_setlong(pairs + 2, 9);
    atom_setsym(pairs + 3, gensym("beta"));
    EXPECT_EQ(param_banks_editbank(hub(), nullptr, 1, gensym("-"), 4, pairs), 0);
    EXPECT_EQ(names(1), (std::vector<std::string>{"alpha", "-", "-", "-", "-", "-", "-", "-"}))
        << "the first pair applies, the bad control number stops the rest";
    EXPECT_EQ(param_banks_getbankname(hub(), 1), gensym("named")) << "\"-\" keeps the name";

    t_atom plain[2];
    // A list of plain names fills the controls in order from 0, so beta takes the place alpha had.
    atom_setsym(plain, gensym("beta"));
    atom_setsym(plain + 1, gensym("alpha"));
    EXPECT_EQ(param_banks_editbank(hub(), nullptr, 1, gensym("renamed"), 2, plain), 0);
    EXPECT_EQ(names(1), (std::vector<std::string>{"beta", "alpha", "-", "-", "-", "-", "-", "-"}));
    EXPECT_EQ(param_banks_getbankname(hub(), 1), gensym("renamed"));
    EXPECT_EQ(param_banks_editbank(hub(), nullptr, 5, gensym("x"), 0, nullptr), -1) << "a missing bank";
    EXPECT_EQ(param_banks_editbank_fromcontroller(hub(), nullptr, 5, gensym("x"), 0, nullptr), -1);

    // A bank record heard as a notification replaces the bank of its index,
    // or is added in order.
    t_param_bank record{};
    record.index = 3;
    record.name = gensym("heard");
    // The zeroed record holds null symbols, so each control gets the "-" that marks it empty. With
    // banks 0 and 1 present, index 3 also makes a placeholder at 2.
    for (t_symbol *&p : record.parameters)
        p = gensym("-");
    record.parameters[7] = gensym("beta");
    object_method(hub(), gensym("notify"), gensym("nobox"), gensym("bankschanged"), nullptr, &record);
    EXPECT_EQ(bank_names(), (std::vector<std::string>{"", "renamed", "", "heard"}));
    EXPECT_EQ(names(3)[7], "beta");
}

TEST_F(Banks, TheSavedFormComesBackAsItWas)
{
    numeric("alpha");
    regather();
    hosted();
    ASSERT_EQ(newbank(2, "two", {"alpha"}), 0);
    t_dictionary *d = param_banks_todictionary(hub());
    ASSERT_TRUE(d);
    EXPECT_EQ(dictionary_getentrycount(d), 3);
    // A null dictionary has to be survived. The banks are then cleared, so what is read back
    // afterwards can only come from d.
    param_banks_fromdictionary(hub(), nullptr);
    param_banks_clear(hub());
    EXPECT_EQ(param_banks_getbankcount(hub()), 0);
    param_banks_fromdictionary(hub(), d);
    object_free(d);
    EXPECT_EQ(bank_names(), (std::vector<std::string>{"", "", "two"}));
    EXPECT_EQ(names(2)[0], "alpha");
    EXPECT_EQ(names(1), k_empty) << "a saved placeholder comes back as an ordinary bank";

    // The same form through the hub's attribute; anything but a dictionary
    // is refused and changes nothing.
    t_object *state = object_attr_getobj(hub(), gensym("parameterbanks_state"));
    ASSERT_TRUE(state);
    ASSERT_EQ(newbank(-1, "more"), 0);
    object_attr_setobj(hub(), gensym("parameterbanks_state"), hub());
    EXPECT_EQ(param_banks_getbankcount(hub()), 4);
    object_attr_setobj(hub(), gensym("parameterbanks_state"), state);
    object_free(state);
    EXPECT_EQ(bank_names(), (std::vector<std::string>{"", "", "two"}));
}

TEST_F(Banks, WithoutTheHostApplicationThereAreNone)
{
    // With a device this index would put alpha in bank 0. Here hub is used without hosted, so the
    // hub has no device: creating a bank is refused, while the reading functions still return
    // usable empty results.
    numeric("alpha")->mapping_index = 1;
    regather();
    EXPECT_EQ(param_banks_getbanks(hub()), nullptr);
    EXPECT_EQ(param_banks_getbankcount(hub()), 0);
    EXPECT_EQ(newbank(0, "zero"), -1);
    EXPECT_EQ(param_banks_getbankname(hub(), 0), gensym(""));
    EXPECT_EQ(names(0), k_empty);
}

} // namespace
