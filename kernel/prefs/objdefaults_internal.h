// What the files of object defaults share.
#pragma once

#include "kiv_objdefaults.h"

#include <string>
#include <vector>

t_kivclass *objdefaults_class(void);
// A new default attribute of x (single: one plain atom, else a list), added
// to x and to its class table with its label, classname, attrname,
// enumvals and category. The attribute, or null.
t_object *objdefaults_make(t_defaults *x, t_symbol *classname, t_symbol *attrname, long single,
                           t_symbol *label, long enumcount, t_atom *enumvals);
void objdefaults_setcategory(t_defaults *x, t_symbol *name, t_symbol *classname);
// Sets the value without notifying (as a list when aslist); on the
// process-wide object it also becomes the factory value.
void objdefaults_setvalue(t_object *attr, long argc, t_atom *argv, long aslist);
long objdefaults_valuesize(t_object *attr);
bool objdefaults_islist(t_object *attr);
// Names of defaults whose values a setter refused go into the vector while
// it is installed; the one installed before is returned.
std::vector<std::string> *objdefaults_collect_refusals(std::vector<std::string> *into);
bool objdefaults_changed(void);
void objdefaults_setchanged(bool on);
// Transactions.
void objdefaults_transaction_record(t_defaults *x, const t_defaults_change *change);
void objdefaults_transaction_clear(t_defaults *x);
// Messages of the defaults class.
void objdefaults_loadskin(t_defaults *x, t_symbol *name);
void objdefaults_saveskin(t_defaults *x);
void objdefaults_dumpclass(t_defaults *x, t_symbol *classname, t_symbol *name_space);
