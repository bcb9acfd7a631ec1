#include "runtime/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "runtime/debug.h"

namespace rt {

namespace {

std::string g_folder_override;
int g_fail_at = file_fail_none;
unsigned g_temp_counter = 0;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string default_folder() {
    std::string home = env("FIREPIT_HOME");
    if (!home.empty()) return home;
    // A relative XDG_CONFIG_HOME is invalid by its own rules and is ignored.
    const std::string xdg = env("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg[0] == '/') return xdg + "/firepit";
    home = env("HOME");
    if (home.empty()) {
        const passwd* pw = getpwuid(getuid());
        if (pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (home.empty()) home = ".";
    return home + "/.config/firepit";
}

std::string error_text(int err) { return std::strerror(err); }

std::string parent_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool write_fully(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable; a failure here loses nothing, so it is not reported.
void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string save_folder() {
    const std::string folder = g_folder_override.empty() ? default_folder() : g_folder_override;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) show_debug_message("save folder " + folder + " cannot be created: " + ec.message());
    return folder;
}

void save_folder_set(const std::string& path) { g_folder_override = path; }

std::string save_path(const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    return save_folder() + "/" + name;
}

bool file_exists(const std::string& name) {
    struct stat st {};
    return ::stat(save_path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool file_delete(const std::string& name) {
    return ::unlink(save_path(name).c_str()) == 0;
}

bool file_rename(const std::string& from, const std::string& to) {
    const std::string a = save_path(from), b = save_path(to);
    if (::rename(a.c_str(), b.c_str()) != 0) return false;
    sync_folder(parent_of(b));
    return true;
}

bool file_read_all(const std::string& name, std::string& out) {
    out.clear();
    const std::string path = save_path(name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            out.clear();
            show_debug_message("cannot read " + path + ": " + error_text(err));
            return false;
        }
        if (n == 0) break;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

void file_write_fail_at(int step) { g_fail_at = step; }

bool file_write_all(const std::string& name, const std::string& data) {
    const std::string path = save_path(name);
    // A name of our own beside the target: same file system, so the rename is atomic, and no
    // two programs sharing the folder can write into each other's temporary file.
    const std::string temp = path + ".tmp-" + std::to_string(::getpid()) + "-" +
                             std::to_string(++g_temp_counter);
    const char* failed = nullptr;
    int err = 0;
    int fd = -1;
    if (g_fail_at == file_fail_open) {
        failed = "open";
        err = EIO;
    } else if ((fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)) < 0) {
        failed = "open";
        err = errno;
    } else if (g_fail_at == file_fail_write) {
        write_fully(fd, data.data(), data.size() / 2);
        failed = "write";
        err = ENOSPC;
    } else if (!write_fully(fd, data.data(), data.size())) {
        failed = "write";
        err = errno;
    } else if (g_fail_at == file_fail_sync || ::fsync(fd) != 0) {
        failed = "sync";
        err = g_fail_at == file_fail_sync ? EIO : errno;
    }
    if (fd >= 0 && ::close(fd) != 0 && !failed) {
        failed = "close";
        err = errno;
    }
    if (!failed) {
        if (g_fail_at == file_fail_rename) {
            failed = "rename";
            err = EIO;
        } else if (::rename(temp.c_str(), path.c_str()) != 0) {
            failed = "rename";
            err = errno;
        }
    }
    if (failed) {
        if (fd >= 0) ::unlink(temp.c_str());
        show_debug_message("cannot write " + path + " (" + failed + "): " + error_text(err) +
                           "; the previous file is kept");
        return false;
    }
    sync_folder(parent_of(path));
    return true;
}

}  // namespace rt
