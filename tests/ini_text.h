// Reading a saved ini file's text in tests: the value of a key within its section.
#pragma once

#include <string>

// The value of a key in a section of an ini text, "" when missing.
inline std::string ini_value(const std::string& text, const std::string& section, const std::string& key) {
    const size_t at = text.find("[" + section + "]");
    if (at == std::string::npos) return "";
    const size_t end = text.find("\n[", at + 1);
    const size_t k = text.find("\n" + key + "=\"", at);
    if (k == std::string::npos || (end != std::string::npos && k > end)) return "";
    const size_t from = k + key.size() + 3;
    return text.substr(from, text.find('"', from) - from);
}
