// The byte-level reader and writer of the old binary patcher format, shared
// by the file calls, the loader and the fuzz target.
#pragma once

#include "kiv_types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Reads atom records from data[0, size) (no header). The name is used in
// the errors posted; macroman converts every symbol's name from Mac Roman.
// Reading stops at the end or at the first bad record (posted); the atoms
// before it are kept.
class OldpatcherReader
{
  public:
    OldpatcherReader(const unsigned char *data, size_t size, std::string name, bool macroman = false);
    // 0 with the next atom; -1 with type 0 at the end or after a bad record.
    short next(t_atom *a);
    t_atom_long getlong(long n);
    t_symbol *getsym();
    void set_name(std::string name) { name_ = std::move(name); }
    // True once a bad record ended the atoms.
    bool failed() const { return failed_; }

  private:
    bool take(size_t n);
    t_symbol *symbol_at(t_atom_long index);
    void fail(const char *why);

    const unsigned char *data_;
    size_t size_, pos_ = 0;
    std::string name_;
    bool macroman_;
    bool failed_ = false;
    std::vector<t_symbol *> symbols_;
};

// The accepted versions: the 32-bit little-endian word 2 or 3.
bool oldpatcher_header_ok(const unsigned char *data, size_t size);

// Appends the record bytes of the atoms (no header) to out. Object atoms and
// other types are left out with the bug "bf_putatom".
class OldpatcherWriter
{
  public:
    explicit OldpatcherWriter(std::string &out) : out_(out) {}
    void put(const t_atom &a);
    void putint32(long largekind, long smallkind, t_atom_long value);
    // The symbol's index, entering it when new (*isnew says so).
    long index(t_symbol *s, bool *isnew);

  private:
    std::string &out_;
    std::unordered_map<t_symbol *, long> table_;
};
