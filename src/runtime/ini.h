// Ini files: one open at a time (opening another closes the first, writing it back if it
// changed); sections and keys are case-sensitive; values read quoted (between the first and
// the last quote) or bare; written as key="value" with CR LF. A file that cannot be parsed
// reads as far as it is sound.
#pragma once

#include <string>

namespace rt {

void ini_open(const std::string& name);
// Writes the file back whole when it changed and returns its text.
std::string ini_close();
bool ini_is_open();

std::string ini_read_string(const std::string& section, const std::string& key,
                            const std::string& def);
double ini_read_real(const std::string& section, const std::string& key, double def);
void ini_write_string(const std::string& section, const std::string& key,
                      const std::string& value);
void ini_write_real(const std::string& section, const std::string& key, double value);
bool ini_section_exists(const std::string& section);
bool ini_key_exists(const std::string& section, const std::string& key);
void ini_key_delete(const std::string& section, const std::string& key);
void ini_section_delete(const std::string& section);

}  // namespace rt
