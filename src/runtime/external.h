// External functions. Libraries of the kind the game names (a Windows DLL) cannot be loaded
// here, so a define succeeds only for a function that the program registered as a built-in
// stand-in under the library's and the function's names; any other define is reported as a
// non-fatal error, and calling what it gave returns 0.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

namespace rt {

enum ExternalType { ty_real = 0, ty_string = 1 };
enum ExternalCall { dll_cdecl = 0, dll_stdcall = 1 };

using ExternalValue = std::variant<double, std::string>;
using ExternalFunction = std::function<double(const std::vector<ExternalValue>& args)>;

// Makes fn what external_define(dll, name, ...) finds (replacing an earlier one).
void external_register(const std::string& dll, const std::string& name, ExternalFunction fn);
// Forgets every stand-in and handle (tests).
void external_clear();

// A handle (0 or more) for a registered stand-in; -1, after a non-fatal error, otherwise.
// Defining the same function again gives the same handle. The calling convention and the
// types are accepted as the game states them; a stand-in takes its arguments as given.
int external_define(const std::string& dll, const std::string& name, int calltype, int restype,
                    int argc, std::initializer_list<int> argtypes = {});
// The stand-in's result; 0 for a handle that names no function.
double external_call(int handle, const std::vector<ExternalValue>& args = {});

}  // namespace rt
