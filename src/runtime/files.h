// Files in the save folder: $FIREPIT_HOME, else $XDG_CONFIG_HOME/firepit, else
// ~/.config/firepit, created on first use. An absolute name is used as given.
// Every write goes to a temporary file that is renamed into place, so a crash never leaves
// half a file.
#pragma once

#include <string>

namespace rt {

std::string save_folder();  // creates it when missing
void save_folder_set(const std::string& path);  // tests and --home; "" returns to the default
std::string save_path(const std::string& name);  // resolves a name against the folder

bool file_exists(const std::string& name);
bool file_delete(const std::string& name);
bool file_rename(const std::string& from, const std::string& to);

// Reads a whole file; false when it cannot be read.
bool file_read_all(const std::string& name, std::string& out);
// Writes a whole file through a temporary name and a rename; false on failure (the old file
// stays whole).
bool file_write_all(const std::string& name, const std::string& data);

// Tests: from now on every whole-file write fails at this step (file_fail_none ends it), so the
// all-or-nothing rule can be checked without filling a disk. A failed write step has written
// half of the data first.
enum FileFailStep { file_fail_none = 0, file_fail_open, file_fail_write, file_fail_sync, file_fail_rename };
void file_write_fail_at(int step);

// Text files by handle (-1 when it cannot be opened), lowest free handle first. Writes are kept
// in memory and put in place whole at close (an append starts from the file's text). Reading
// takes LF or CR LF line ends; file_text_writeln writes CR LF, as the ini files do.
int file_text_open_read(const std::string& name);
int file_text_open_write(const std::string& name);
int file_text_open_append(const std::string& name);
void file_text_close(int file);
void file_text_write_string(int file, const std::string& text);
void file_text_write_real(int file, double value);
void file_text_writeln(int file);
std::string file_text_read_string(int file);  // up to the end of the line, not past it
// The number at the position (spaces, sign, digits, "." digits, read as rt::real does),
// moving past it; 0 when there is none.
double file_text_read_real(int file);
void file_text_readln(int file);  // skips to the start of the next line
bool file_text_eof(int file);  // true for a bad handle
int file_text_live_count();    // open text files, for leak tests

}  // namespace rt
