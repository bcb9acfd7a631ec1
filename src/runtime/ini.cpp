#include "runtime/ini.h"

#include <sys/stat.h>

#include <string_view>
#include <vector>

#include "runtime/debug.h"
#include "runtime/files.h"
#include "runtime/strings.h"

namespace rt {

namespace {

struct Key {
    std::string name, value;
};

struct Section {
    std::string name;
    std::vector<Key> keys;  // in file order, each name once
};

struct IniFile {
    bool open = false;
    std::string path;
    std::vector<Section> sections;  // in file order, each name once
    bool changed = false;
    bool unreadable = false;  // exists but could not be read: never overwritten
};

IniFile g_ini;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

Key* find_key(Section* s, const std::string& name) {
    if (!s) return nullptr;
    for (Key& k : s->keys) {
        if (k.name == name) return &k;
    }
    return nullptr;
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::size_t index_of(const std::string& name) {
    for (std::size_t i = 0; i < g_ini.sections.size(); ++i) {
        if (g_ini.sections[i].name == name) return i;
    }
    return kNone;
}

Section* find_section(const std::string& name) {
    const std::size_t i = index_of(name);
    return i == kNone ? nullptr : &g_ini.sections[i];
}

// The section's index, made at the end when there is none.
std::size_t section_for_writing(const std::string& name) {
    const std::size_t i = index_of(name);
    if (i != kNone) return i;
    g_ini.sections.push_back(Section{name, {}});
    return g_ini.sections.size() - 1;
}

// Reads line by line; a line that does not make sense is skipped, and a NUL byte (the tail of a
// file cut short by a crash, or binary junk) ends the reading there.
void parse(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
        show_debug_message("ini file " + g_ini.path + ": damaged at byte " + std::to_string(nul) +
                           ", read up to there");
        text = text.substr(0, nul);
    }
    // An index, not a pointer: adding a section may move them all.
    std::size_t current = kNone;
    int damaged = 0, first_damaged = 0, line_no = 0;
    auto flag = [&] {
        if (damaged++ == 0) first_damaged = line_no;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find('\n', i);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim(text.substr(i, end - i));
        i = end + 1;
        ++line_no;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            const std::string_view name =
                close == std::string_view::npos ? std::string_view() : trim(line.substr(1, close - 1));
            if (name.empty()) {
                flag();
                current = kNone;  // its keys belong to no section we know
                continue;
            }
            current = section_for_writing(std::string(name));
            continue;
        }
        const std::size_t eq = line.find('=');
        const std::string_view key = eq == std::string_view::npos ? std::string_view() : trim(line.substr(0, eq));
        if (key.empty()) {
            flag();
            continue;
        }
        if (current == kNone) continue;  // a key before any section is ignored
        std::string_view value = trim(line.substr(eq + 1));
        const std::size_t q1 = value.find('"');
        if (q1 != std::string_view::npos) {
            const std::size_t q2 = value.rfind('"');
            if (q2 == q1) {  // an unterminated quote: the value cannot be trusted
                flag();
                continue;
            }
            value = value.substr(q1 + 1, q2 - q1 - 1);
        }
        const std::string k(key);
        Section& sec = g_ini.sections[current];
        if (find_key(&sec, k)) continue;  // the first of duplicate keys wins
        sec.keys.push_back(Key{k, std::string(value)});
    }
    if (damaged) {
        show_debug_message("ini file " + g_ini.path + ": " + std::to_string(damaged) +
                           " damaged line(s) ignored, the first at line " + std::to_string(first_damaged));
    }
}

std::string serialize() {
    std::string out;
    for (const Section& s : g_ini.sections) {
        out += '[';
        out += s.name;
        out += "]\r\n";
        for (const Key& k : s.keys) {
            out += k.name;
            out += "=\"";
            out += k.value;
            out += "\"\r\n";
        }
    }
    return out;
}

// Line ends and NUL bytes could end a line early or the reading of the file: they never get in.
std::string strip_breaks(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c != '\r' && c != '\n' && c != '\0') out += c;
    }
    return out;
}

// A section or key name must read back as itself; otherwise the write is refused.
bool name_is_sound(const std::string& name, bool section) {
    if (name.empty() || trim(name).size() != name.size()) return false;
    if (section) return name.find(']') == std::string::npos;
    return name.find('=') == std::string::npos && name[0] != '[' && name[0] != ';' && name[0] != '#';
}

bool check_open(const char* what) {
    if (g_ini.open) return true;
    show_debug_message(std::string(what) + ": no ini file is open");
    return false;
}

}  // namespace

void ini_open(const std::string& name) {
    if (g_ini.open) ini_close();
    g_ini = IniFile{};
    g_ini.open = true;
    g_ini.path = save_path(name);
    std::string text;
    if (file_read_all(g_ini.path, text)) {
        parse(text);
        return;
    }
    struct stat st {};
    if (::stat(g_ini.path.c_str(), &st) == 0) {
        g_ini.unreadable = true;
        show_debug_message("ini file " + g_ini.path + " cannot be read; it will not be overwritten");
    }
}

std::string ini_close() {
    if (!check_open("ini_close")) return {};
    std::string text = serialize();
    if (g_ini.changed) {
        if (g_ini.unreadable) {
            show_debug_message("ini file " + g_ini.path + " was not readable: changes not written");
        } else {
            file_write_all(g_ini.path, text);  // reports its own failure
        }
    }
    g_ini = IniFile{};
    return text;
}

bool ini_is_open() { return g_ini.open; }

std::string ini_read_string(const std::string& section, const std::string& key, const std::string& def) {
    if (!check_open("ini_read_string")) return def;
    const Key* k = find_key(find_section(section), key);
    return k ? k->value : def;
}

double ini_read_real(const std::string& section, const std::string& key, double def) {
    if (!check_open("ini_read_real")) return def;
    const Key* k = find_key(find_section(section), key);
    return k ? rt::real(k->value) : def;
}

void ini_write_string(const std::string& section, const std::string& key, const std::string& value) {
    if (!check_open("ini_write_string")) return;
    const std::string s = strip_breaks(section), k = strip_breaks(key);
    if (!name_is_sound(s, true) || !name_is_sound(k, false)) {
        show_debug_message("ini_write_string: [" + s + "] " + k + " is not a usable section and key");
        return;
    }
    const std::string v = strip_breaks(value);
    Section& sec = g_ini.sections[section_for_writing(s)];
    if (Key* existing = find_key(&sec, k)) {
        if (existing->value == v) return;
        existing->value = v;
    } else {
        sec.keys.push_back(Key{k, v});
    }
    g_ini.changed = true;
}

void ini_write_real(const std::string& section, const std::string& key, double value) {
    ini_write_string(section, key, rt::string(value));
}

bool ini_section_exists(const std::string& section) {
    return check_open("ini_section_exists") && find_section(section) != nullptr;
}

bool ini_key_exists(const std::string& section, const std::string& key) {
    return check_open("ini_key_exists") && find_key(find_section(section), key) != nullptr;
}

void ini_key_delete(const std::string& section, const std::string& key) {
    if (!check_open("ini_key_delete")) return;
    Section* s = find_section(section);
    if (!s) return;
    for (auto it = s->keys.begin(); it != s->keys.end(); ++it) {
        if (it->name == key) {
            s->keys.erase(it);
            g_ini.changed = true;
            return;
        }
    }
}

void ini_section_delete(const std::string& section) {
    if (!check_open("ini_section_delete")) return;
    const std::size_t i = index_of(section);
    if (i == kNone) return;
    g_ini.sections.erase(g_ini.sections.begin() + static_cast<std::ptrdiff_t>(i));
    g_ini.changed = true;
}

}  // namespace rt
