// The binding table: the API functions handed to the forwarding library, in
// groups bound in a fixed order. Generated data (binding_table.cpp).
#ifndef KIV_API_BINDING_TABLE_H
#define KIV_API_BINDING_TABLE_H

struct t_api_entry {
    const char *name;
    void *address; // null while the function does not exist yet
    int exported;  // 0 for the few that are bound but not exported
};

struct t_api_group {
    const char *linkfn;
    const t_api_entry *entries;
    int count;
};

extern const t_api_group g_api_groups[];
extern const int g_api_groupcount;

// The program's own functions of the table (api/program_functions.txt): the
// table's entries for them have address 0, and the program hands their
// addresses over at its start-up, before the groups are bound.
struct t_api_program_function {
    const char *name;
    void *address;
};
void machoglue_program_functions_set(const t_api_program_function *functions, int count);

// The address an entry binds: its own, else the program's function of its name.
void *machoglue_entryaddress(const t_api_entry &entry);

// Binds group i (from 0) of the table into the loaded library (machoglue.cpp).
void machoglue_bindgroup(int i);

#endif
