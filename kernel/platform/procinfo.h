// Stand-in for the platform's process-information service: facts about the
// running process and the operating system, read from uname, /proc and
// sysconf.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct procinfo_osversion {
    long major = 0, minor = 0, patch = 0;
    bool known = false;
};

// The kernel's release numbers, from the leading "major.minor.patch" of the
// release text (missing parts are 0).
procinfo_osversion procinfo_osversion_get();
// Parses a release text such as "6.1.0-18-amd64".
procinfo_osversion procinfo_parse_release(const char *release);
// The system's name, release and hardware name, as uname reports them.
std::string procinfo_sysname();
std::string procinfo_release();
std::string procinfo_machine();
std::string procinfo_hostname();

long procinfo_pid();
// The process's command name (/proc/self/comm), else the executable's name.
std::string procinfo_processname();
long procinfo_processorcount();
int64_t procinfo_physicalmemory();
// The command line as the process was started (/proc/self/cmdline).
std::vector<std::string> procinfo_arguments();
// The environment as name and value.
std::vector<std::pair<std::string, std::string>> procinfo_environment();
// The running executable's full path (/proc/self/exe), or empty.
std::string procinfo_executable();
