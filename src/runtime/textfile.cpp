// Text files by handle. A file read is taken whole at open; a file written is built in memory
// and put in place at close through files.cpp, so a crash never leaves half of it.
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "runtime/debug.h"
#include "runtime/files.h"
#include "runtime/handles.h"
#include "runtime/strings.h"

namespace rt {

namespace {

struct TextFile {
    bool writing = false;
    std::string path;  // resolved at open: a later change of save folder does not move it
    std::string text;
    std::size_t pos = 0;  // reading only
};

HandleTable<TextFile> g_files;
int g_open = 0;

int add(std::unique_ptr<TextFile> f) {
    ++g_open;
    return handle_take(g_files, std::move(f));
}

TextFile* find(int file, bool writing, const char* what) {
    TextFile* f = handle_get(g_files, file);
    if (!f) {
        show_debug_message(std::string(what) + ": text file " + std::to_string(file) + " is not open");
        return nullptr;
    }
    if (f->writing != writing) {
        show_debug_message(std::string(what) + ": text file " + std::to_string(file) + " is open for " +
                           (f->writing ? "writing" : "reading"));
        return nullptr;
    }
    return f;
}

// A file to be written needs a folder to go to; the save folder itself is made on demand.
int open_for_writing(const std::string& name, bool append) {
    auto f = std::make_unique<TextFile>();
    f->writing = true;
    f->path = save_path(name);
    const std::size_t slash = f->path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : f->path.substr(0, slash + 1);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        // A save folder that cannot be made has been reported once already.
        if (folder != save_folder() + "/") {
            show_debug_message("cannot open " + f->path + " for writing: no folder " + folder);
        }
        return -1;
    }
    if (append) file_read_all(f->path, f->text);  // a missing file starts empty
    return add(std::move(f));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int file_text_open_read(const std::string& name) {
    auto f = std::make_unique<TextFile>();
    f->path = save_path(name);
    if (!file_read_all(f->path, f->text)) return -1;
    return add(std::move(f));
}

int file_text_open_write(const std::string& name) { return open_for_writing(name, false); }

int file_text_open_append(const std::string& name) { return open_for_writing(name, true); }

void file_text_close(int file) {
    TextFile* f = handle_get(g_files, file);
    if (!f) {
        show_debug_message("file_text_close: text file " + std::to_string(file) + " is not open");
        return;
    }
    if (f->writing) file_write_all(f->path, f->text);  // reports its own failure
    handle_free(g_files, file);
    --g_open;
}

void file_text_write_string(int file, const std::string& text) {
    if (TextFile* f = find(file, true, "file_text_write_string")) f->text += text;
}

void file_text_write_real(int file, double value) {
    if (TextFile* f = find(file, true, "file_text_write_real")) f->text += rt::string(value);
}

void file_text_writeln(int file) {
    if (TextFile* f = find(file, true, "file_text_writeln")) f->text += "\r\n";
}

std::string file_text_read_string(int file) {
    TextFile* f = find(file, false, "file_text_read_string");
    if (!f) return {};
    std::size_t end = f->text.find('\n', f->pos);
    if (end == std::string::npos) end = f->text.size();
    std::size_t stop = end;
    if (stop > f->pos && f->text[stop - 1] == '\r') --stop;
    std::string line = f->text.substr(f->pos, stop - f->pos);
    f->pos = end;
    return line;
}

double file_text_read_real(int file) {
    TextFile* f = find(file, false, "file_text_read_real");
    if (!f) return 0;
    const std::string& t = f->text;
    std::size_t i = f->pos;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    const std::size_t start = i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool digits = false;
    while (i < t.size() && is_digit(t[i])) ++i, digits = true;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && is_digit(t[i])) ++i, digits = true;
    }
    if (!digits) return 0;  // nothing that reads as a number: stay put
    f->pos = i;
    return rt::real(std::string_view(t).substr(start, i - start));
}

void file_text_readln(int file) {
    TextFile* f = find(file, false, "file_text_readln");
    if (!f) return;
    const std::size_t end = f->text.find('\n', f->pos);
    f->pos = end == std::string::npos ? f->text.size() : end + 1;
}

bool file_text_eof(int file) {
    const TextFile* f = handle_get(g_files, file);
    if (!f || f->writing) return true;
    return f->pos >= f->text.size();
}

int file_text_live_count() { return g_open; }

}  // namespace rt
