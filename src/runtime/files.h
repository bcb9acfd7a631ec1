// Files in the save folder: $FIREPIT_HOME, else $XDG_CONFIG_HOME/firepit, else
// ~/.config/firepit, created on first use. An absolute name is used as given.
// Every write goes to a temporary file that is renamed into place, so a crash never leaves
// half a file. A symbolic link is written through to its target, and the target keeps its
// owner and permissions. Only regular files are read or replaced: a named pipe or a device in a
// file's place is refused with a message instead of freezing the program. A file made
// read-only and a loop of symbolic links are left alone the same way.
#pragma once

#include <cstddef>
#include <string>

namespace rt {

std::string save_folder();  // creates it when missing
void save_folder_set(const std::string& path);  // tests and --home; "" returns to the default
std::string save_path(const std::string& name);  // resolves a name against the folder
// True the first time in a run that `what` (a kind of news and a path) is asked about, for news
// said once per run; a new save folder starts a new run, so what is said once stays bounded.
bool file_first_mention(const std::string& what);

bool file_exists(const std::string& name);
bool file_delete(const std::string& name);
bool file_rename(const std::string& from, const std::string& to);

// How a bounded whole-file read went.
enum class FileRead { ok, missing, not_regular, too_large, failed };
// Reads a whole regular file of at most `limit` bytes. Never waits on a pipe or a device:
// those give not_regular. too_large leaves the first `limit` bytes in `out`. `why` gets the
// reason in words for anything but ok. Prints nothing.
FileRead file_read(const std::string& name, std::string& out, std::size_t limit, std::string& why);
constexpr std::size_t file_read_limit = 64u << 20;
// Reads a whole file of at most file_read_limit bytes; false when it cannot be read (said on
// the debug output, except for a missing file).
bool file_read_all(const std::string& name, std::string& out);
// Whether a save must leave the file alone: a read-only file (its owner may not write it, or
// we may not), a loop of symbolic links, or what is not a regular file. Said once per file and
// run, when it is so.
bool file_save_refused(const std::string& name);
// Writes a whole file through a temporary name and a rename; false on failure (the old file
// stays whole). A temporary name never collides with a leftover of an earlier run (a process
// id can repeat, in containers above all), and such leftovers beside the file are removed.
// A save folder that cannot be written to is reported once, not at every save.
bool file_write_all(const std::string& name, const std::string& data);
// Keeps the file as it is now beside it, as NAME + suffix + "-1" (or the first number not
// taken: a kept file is never replaced): a second link to the same bytes where the file system
// allows, else a new file holding `text` when `text_is_whole`. Returns the name kept under, ""
// when nothing could be kept.
std::string file_keep_aside(const std::string& name, const std::string& suffix, const std::string& text,
                            bool text_is_whole);

// Tests: from now on every whole-file write fails at this step (file_fail_none ends it), so the
// all-or-nothing rule can be checked without filling a disk. A failed write step has written
// half of the data first.
enum FileFailStep { file_fail_none = 0, file_fail_open, file_fail_write, file_fail_sync, file_fail_rename };
void file_write_fail_at(int step);
// Tests: the number the next temporary name counts on from, to make it meet a leftover.
void file_temp_counter_set(unsigned n);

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
