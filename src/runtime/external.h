// External functions: a function of a shared library, named by the library's file and the
// function's name, defined once and called with reals and strings.
//
// The game names its libraries as Windows does ("downloaddll.dll"); here the same name stands
// for the shared object "downloaddll.so", looked for beside the program first and then on the
// library path (LD_LIBRARY_PATH and the system's). A name ending in ".so" is taken as it is, and
// a name with a "/" as a path. A function the program registered as a built-in stand-in under
// the library's and the function's names wins over any file (tests use this).
//
// A library that cannot be found, or a function it lacks, is reported as a non-fatal error;
// calling what such a define gave returns 0. Libraries stay loaded until the program ends, so a
// library may keep work of its own running between calls.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

namespace rt {

enum ExternalType { ty_real = 0, ty_string = 1 };
enum ExternalCall { dll_cdecl = 0, dll_stdcall = 1 };

// The most arguments a library function may take.
constexpr int external_args_max = 4;

using ExternalValue = std::variant<double, std::string>;
using ExternalFunction = std::function<double(const std::vector<ExternalValue>& args)>;

// Makes fn what external_define(dll, name, ...) finds (replacing an earlier one).
void external_register(const std::string& dll, const std::string& name, ExternalFunction fn);
// Forgets every stand-in and handle (tests). Loaded libraries stay loaded.
void external_clear();

// The file a library name stands for, where it was found ("(built in)" when stand-ins are
// registered under the name); "" when there is none. Says nothing either way, so the game can
// ask before it defines (as it asks file_exists of the library).
std::string external_library_path(const std::string& dll);

// A handle (0 or more) for the function, or -1 after a non-fatal error. Defining the same
// function again gives the same handle. The calling convention is accepted as the game states
// it (one convention serves on this platform). A library function takes at most
// external_args_max arguments, each a real (C double) or a string (const char*), and returns a
// real (C double): anything else is refused at the define.
int external_define(const std::string& dll, const std::string& name, int calltype, int restype,
                    int argc, std::initializer_list<int> argtypes = {});
// The function's result; 0 for a handle that names no function. Arguments are passed as the
// define declared them: a real given for a string goes as its text, a string given for a real
// as its number; missing ones are 0 or "".
double external_call(int handle, const std::vector<ExternalValue>& args = {});

}  // namespace rt
