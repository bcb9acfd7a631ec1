#include "lockstep/launch_path.h"

#include <string>
#include <vector>

#include "runtime/strings.h"
#include "runtime/system.h"

namespace {

// "-id" followed by a whole number sets the id; any other parameter, such as a profile named
// "my-idea.ini" or "-idle", is an ordinary one.
bool parse_id(const std::string& p, int& id) {
    if (p.rfind("-id", 0) != 0) return false;
    const std::string rest = p.substr(3);
    if (rest.empty() || rest.size() > 9) return false;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] < '0' || rest[i] > '9') return false;
    }
    id = std::stoi(rest);
    return true;
}

}  // namespace

int dp_copy_path() {
    int n = rt::parameter_count();
    // A parameter list given twice is used once.
    if (n > 0 && n % 2 == 0) {
        const int h = n / 2;
        bool doubled = true;
        for (int i = 0; i < h && doubled; ++i) {
            doubled = rt::parameter_string(i) == rt::parameter_string(i + h);
        }
        if (doubled) n = h;
    }
    int id = 0;
    std::string line;
    for (int i = 0; i < n; ++i) {
        const std::string p = rt::parameter_string(i);
        if (parse_id(p, id)) continue;
        if (!line.empty()) line += " ";
        line += p.find(' ') != std::string::npos ? "\"" + p + "\"" : p;
    }
    if (rt::parameter_string(0).find("Runner.exe") != std::string::npos) {
        line += " -id" + rt::string(id + 1);
        rt::clipboard_set_text(line);
    }
    return id;
}
