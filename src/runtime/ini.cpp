#include "runtime/ini.h"

#include <list>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "runtime/debug.h"
#include "runtime/files.h"
#include "runtime/strings.h"

namespace rt {

namespace {

// Settings, control schemes and profiles are a few kilobytes; a file far past that is not one
// of ours, and only its first part is read (as a damaged file).
constexpr std::size_t kIniLimit = 16u << 20;

// A key and its value, or a comment line kept as it stands so a save does not drop it.
struct Entry {
    std::string name, value;
    bool comment = false;
};

// Entries in file order; the index finds a key in constant time.
struct Section {
    std::string name;
    std::list<Entry> entries;
    std::unordered_map<std::string, std::list<Entry>::iterator> index;
    bool preamble = false;  // the comments before the first header: no header of its own
};

struct IniFile {
    bool open = false;
    std::string path;
    std::list<Section> sections;  // in file order, each name once
    std::unordered_map<std::string, std::list<Section>::iterator> index;
    bool changed = false;
    bool unreadable = false;  // exists but could not be read: never overwritten
    bool damaged = false;     // read only in part: the file is kept aside before a rewrite
    bool cut = false;         // larger than we read: `text` is only its start
    std::string text;         // the file as read, while damaged
};

IniFile g_ini;
// Of each file too large to be ours, the keys the game asked for or wrote while it was open, in
// this open or an earlier one: what a save keeps of it.
using KeyName = std::pair<std::string, std::string>;
std::map<std::string, std::set<KeyName>> g_asked;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

Section* find_section(const std::string& name) {
    const auto it = g_ini.index.find(name);
    return it == g_ini.index.end() ? nullptr : &*it->second;
}

Entry* find_key(Section* s, const std::string& name) {
    if (!s) return nullptr;
    const auto it = s->index.find(name);
    return it == s->index.end() ? nullptr : &*it->second;
}

void note_asked(const std::string& section, const std::string& key) {
    if (g_ini.cut) g_asked[g_ini.path].emplace(section, key);
}

// A key the game asks for.
Entry* asked_key(const std::string& section, const std::string& key) {
    note_asked(section, key);
    return find_key(find_section(section), key);
}

// What the game can use of a file too large to be ours: the keys it asked for, in file order.
// The comments and everything else stay only in the damaged copy.
void keep_only_asked() {
    const std::set<KeyName>& asked = g_asked[g_ini.path];
    for (auto s = g_ini.sections.begin(); s != g_ini.sections.end();) {
        for (auto e = s->entries.begin(); e != s->entries.end();) {
            if (!e->comment && asked.count({s->name, e->name})) {
                ++e;
                continue;
            }
            if (!e->comment) s->index.erase(e->name);
            e = s->entries.erase(e);
        }
        if (!s->entries.empty()) {
            ++s;
            continue;
        }
        if (!s->preamble) g_ini.index.erase(s->name);
        s = g_ini.sections.erase(s);
    }
}

// The section, made at the end when there is none.
Section& section_for_writing(const std::string& name) {
    if (Section* s = find_section(name)) return *s;
    g_ini.sections.push_back(Section{name, {}, {}, false});
    const auto it = std::prev(g_ini.sections.end());
    g_ini.index.emplace(name, it);
    return *it;
}

Section& preamble() {
    if (g_ini.sections.empty() || !g_ini.sections.front().preamble) {
        g_ini.sections.push_front(Section{"", {}, {}, true});
    }
    return g_ini.sections.front();
}

void add_key(Section& s, const std::string& name, const std::string& value) {
    s.entries.push_back(Entry{name, value, false});
    s.index.emplace(name, std::prev(s.entries.end()));
}

// The next line of `text` from `at`: CR LF, LF and CR alone all end a line. A NUL byte ends
// the line too (what follows it up to the next line end is junk, counted as damage).
std::string_view next_line(std::string_view text, std::size_t& at, bool& junk) {
    const std::size_t start = at;
    std::size_t end = text.find_first_of(std::string_view("\r\n\0", 3), start);
    if (end == std::string_view::npos) end = text.size();
    std::size_t next = end;
    junk = false;
    if (next < text.size() && text[next] == '\0') {
        junk = true;
        next = text.find_first_of("\r\n", next);
        if (next == std::string_view::npos) next = text.size();
    }
    if (next < text.size()) next += text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
    at = next;
    return text.substr(start, end - start);
}

// Reads every sound line; a line that does not make sense is left out and counted, so the
// caller knows the file is damaged and a save would lose it.
void parse(std::string_view text, int& damaged, int& first_damaged) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark
    Section* current = nullptr;
    bool in_broken = false;  // under a header that could not be read: its keys are lost
    int line_no = 0;
    const auto flag = [&] {
        if (damaged++ == 0) first_damaged = line_no;
    };
    for (std::size_t at = 0; at < text.size();) {
        bool junk = false;
        const std::string_view line = trim(next_line(text, at, junk));
        ++line_no;
        if (junk) flag();
        if (line.empty()) continue;
        if (line[0] == ';' || line[0] == '#') {
            Section& s = current ? *current : preamble();
            if (!in_broken) s.entries.push_back(Entry{std::string(line), "", true});
            continue;
        }
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            const std::string_view name =
                close == std::string_view::npos ? std::string_view() : trim(line.substr(1, close - 1));
            in_broken = name.empty();
            if (in_broken) {
                flag();
                current = nullptr;
                continue;
            }
            current = &section_for_writing(std::string(name));
            continue;
        }
        const std::size_t eq = line.find('=');
        const std::string_view key = eq == std::string_view::npos ? std::string_view() : trim(line.substr(0, eq));
        if (key.empty() || !current) {  // junk, or a key before any section or under a broken one
            flag();
            continue;
        }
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
        if (find_key(current, k)) {  // the first of duplicate keys wins; the other is lost
            flag();
            continue;
        }
        add_key(*current, k, std::string(value));
    }
}

std::string serialize() {
    std::string out;
    for (const Section& s : g_ini.sections) {
        if (!s.preamble) {
            out += '[';
            out += s.name;
            out += "]\r\n";
        }
        for (const Entry& e : s.entries) {
            out += e.name;
            if (!e.comment) {
                out += "=\"";
                out += e.value;
                out += '"';
            }
            out += "\r\n";
        }
    }
    return out;
}

// Before the first rewrite of a damaged file, the file as it was is kept whole beside it,
// under a name that says so and is never taken twice. False when it could not be kept.
bool keep_damaged_copy() {
    const std::string kept = file_keep_aside(g_ini.path, ".damaged", g_ini.text, !g_ini.cut);
    if (kept.empty()) {
        show_debug_message("ini file " + g_ini.path +
                           " was damaged and no copy of it can be kept: the changes are not saved");
        return false;
    }
    show_debug_message("ini file " + g_ini.path + " was damaged: it is kept whole as " + kept +
                       " before it is saved with what could be read");
    return true;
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

// Said once per file and run (a new save folder is a new run): that it is damaged, or unreadable.
void tell_once(const char* what, const std::string& text) {
    if (file_first_mention(std::string(what) + " " + g_ini.path)) show_debug_message(text);
}

}  // namespace

void ini_open(const std::string& name) {
    if (g_ini.open) ini_close();
    g_ini = IniFile{};
    g_ini.open = true;
    g_ini.path = save_path(name);
    std::string text, why;
    const FileRead r = file_read(g_ini.path, text, kIniLimit, why);
    if (r == FileRead::missing) return;
    if (r == FileRead::not_regular || r == FileRead::failed) {
        g_ini.unreadable = true;
        tell_once("unreadable", "ini file " + g_ini.path + " cannot be read: " + why +
                                         "; it is left as it is and nothing is saved to it");
        return;
    }
    int damaged = 0, first_damaged = 0;
    std::string_view sound = text;
    if (r == FileRead::too_large) {
        // The last line read may be cut anywhere: it goes with the rest.
        const std::size_t last = sound.find_last_of("\r\n");
        sound = sound.substr(0, last == std::string_view::npos ? 0 : last + 1);
        damaged = 1;
    }
    parse(sound, damaged, first_damaged);
    if (damaged == 0) return;
    g_ini.damaged = true;
    g_ini.cut = r == FileRead::too_large;
    g_ini.text = std::move(text);
    if (r == FileRead::too_large) {
        tell_once("damaged", "ini file " + g_ini.path + " is " + why + ": only that much of it is read");
    } else {
        tell_once("damaged", "ini file " + g_ini.path + " is damaged: " + std::to_string(damaged) +
                                      " line(s) cannot be read, the first at line " +
                                      std::to_string(first_damaged) + "; the rest is read");
    }
}

std::string ini_close() {
    if (!check_open("ini_close")) return {};
    const bool save = g_ini.changed && !g_ini.unreadable && !file_save_refused(g_ini.path);
    if (save && g_ini.cut) keep_only_asked();
    std::string text = serialize();
    if (!save) {
        // Nothing to save, or said already: unreadable when it was opened, else just now.
    } else if (text.size() > kIniLimit) {
        // It would read back cut, as a damaged file: the file stays as it was.
        show_debug_message("ini file " + g_ini.path + " would grow larger than " + std::to_string(kIniLimit) +
                           " bytes: the change is not saved");
    } else if (g_ini.damaged && !keep_damaged_copy()) {
        // Nothing is lost: the damaged file stays as it was.
    } else if (file_write_all(g_ini.path, text) && g_ini.cut) {  // reports its own failure
        g_asked.erase(g_ini.path);
    }
    g_ini = IniFile{};
    return text;
}

bool ini_is_open() { return g_ini.open; }

std::string ini_read_string(const std::string& section, const std::string& key, const std::string& def) {
    if (!check_open("ini_read_string")) return def;
    const Entry* k = asked_key(section, key);
    return k ? k->value : def;
}

double ini_read_real(const std::string& section, const std::string& key, double def) {
    if (!check_open("ini_read_real")) return def;
    const Entry* k = asked_key(section, key);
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
    note_asked(s, k);
    Section& sec = section_for_writing(s);
    if (Entry* existing = find_key(&sec, k)) {
        if (existing->value == v) return;
        existing->value = v;
    } else {
        add_key(sec, k, v);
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
    return check_open("ini_key_exists") && asked_key(section, key) != nullptr;
}

void ini_key_delete(const std::string& section, const std::string& key) {
    if (!check_open("ini_key_delete")) return;
    Section* s = find_section(section);
    if (!s) return;
    const auto it = s->index.find(key);
    if (it == s->index.end()) return;
    s->entries.erase(it->second);
    s->index.erase(it);
    g_ini.changed = true;
}

void ini_section_delete(const std::string& section) {
    if (!check_open("ini_section_delete")) return;
    const auto it = g_ini.index.find(section);
    if (it == g_ini.index.end()) return;
    g_ini.sections.erase(it->second);
    g_ini.index.erase(it);
    g_ini.changed = true;
}

}  // namespace rt
