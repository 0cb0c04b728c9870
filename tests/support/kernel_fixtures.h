// Helpers the kernel suites share: method pointers from plain functions,
// what the console was sent since a suite last looked, and long-text checks.
#pragma once

#include "kernel/console/postqueue.h"
#include "kiv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Methods are stored under one generic type and called through the type they
// were declared with; going through void(*)() says so.
template <class F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

struct ConsoleRow {
    std::string text;
    std::string poster; // the name the row was posted under, or empty
    int kind;
};

// Empties the console, returning every row it held, oldest first.
inline std::vector<ConsoleRow> console_rows()
{
    std::vector<ConsoleRow> rows;
    for (Postrow *r : postqueue_console().drain()) {
        rows.push_back({r->text, postrow_refnametext(r), r->kind});
        postrow_free(r);
    }
    return rows;
}

// Empties the console, returning the texts of the rows of one kind.
inline std::vector<std::string> console_texts(int kind)
{
    std::vector<std::string> out;
    for (Postrow *r : postqueue_console().drain()) {
        if (r->kind == kind)
            out.push_back(r->text);
        postrow_free(r);
    }
    return out;
}

inline bool posted(const std::vector<ConsoleRow> &rows, const std::string &text, int kind)
{
    for (const ConsoleRow &r : rows)
        if (r.text == text && r.kind == kind)
            return true;
    return false;
}

// Compares long texts without printing them.
inline testing::AssertionResult same_long_text(const char *got, const std::string &want)
{
    if (got && want == got)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "texts differ: got " << (got ? std::strlen(got) : 0) << " bytes, expected " << want.size();
}

// A dictionary's keys in their order, as texts.
inline std::vector<std::string> dictionary_keys_in_order(t_dictionary *d)
{
    long n = 0;
    t_symbol **keys = nullptr;
    std::vector<std::string> out;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (long i = 0; i < n; i++)
        out.push_back(keys[i]->name);
    if (keys)
        dictionary_freekeys(d, n, keys);
    return out;
}
