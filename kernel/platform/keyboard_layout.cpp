#include "kernel/platform/keyboard_layout.h"

#include <array>
#include <mutex>

namespace
{

// Built once per process: a later change of layout is not reflected, as
// with the layout service this stands in for.
const std::array<std::string, 128> &layout()
{
    static std::array<std::string, 128> table;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int code = 0; code < 128; code++) {
            // The program's key codes of printable keys are their characters,
            // letters in upper case; without modifiers a key shows its lower
            // case.
            if (code >= 'A' && code <= 'Z')
                table[size_t(code)] = std::string(1, char(code - 'A' + 'a'));
            else if (code > ' ' && code < 127)
                table[size_t(code)] = std::string(1, char(code));
        }
    });
    return table;
}

} // namespace

std::string kiv_keylayout_string(long code)
{
    const long c = ((code % 65536) + 65536) % 65536;
    return c < 128 ? layout()[size_t(c)] : std::string();
}
