#include "runtime/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "runtime/debug.h"

namespace rt {

namespace {

std::string g_folder_override;
int g_fail_at = file_fail_none;
unsigned g_temp_counter = 0;
// Said once per run: a folder that cannot be saved in, a path that is not a regular file, and
// the files whose leftovers were already looked for; what other layers say once.
std::set<std::string> g_reported_folders, g_reported_paths, g_swept, g_mentioned;

// A leftover temporary file older than this cannot belong to a write in progress: every write
// is whole and takes well under a second.
constexpr auto kLeftoverAge = std::chrono::minutes(10);
constexpr int kTempAttempts = 100;
constexpr int kLinkDepth = 40;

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

std::string name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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

// Puts what was written on the disk before it is renamed into place. The fuzz build skips it:
// its files are thrown away, and the flush held the fuzzers to a few inputs a second.
int flush(int fd) {
#ifdef FIREPIT_FUZZ_BUILD
    (void)fd;
    return 0;
#else
    return ::fsync(fd);
#endif
}

// Makes the rename itself durable; a failure here loses nothing, so it is not reported.
void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    flush(fd);
    ::close(fd);
}

// The file a path finally names, following symbolic links (relative ones from the link's own
// folder), so a save replaces the target and the link stays a link. A target that does not
// exist yet is the file to create.
std::string through_links(std::string path) {
    for (int depth = 0; depth < kLinkDepth; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return path;
        target.resize(static_cast<std::size_t>(n));
        path = target[0] == '/' ? target : parent_of(path) + "/" + target;
    }
    return path;  // a loop of links, or a chain too long to follow: still a link
}

bool is_folder_error(int err) {
    return err == EACCES || err == EPERM || err == EROFS || err == ENOENT || err == ENOTDIR;
}

// Once per folder: later saves there fail quietly instead of repeating the same news.
void report_folder(const std::string& folder, int err) {
    if (!g_reported_folders.insert(folder).second) return;
    show_debug_message("cannot save files in " + folder + ": " + error_text(err) +
                       "; the game goes on, but nothing it saves there is kept");
}

void report_not_regular(const std::string& path, const char* what) {
    if (!g_reported_paths.insert(path).second) return;
    show_debug_message(path + " is not a regular file (a pipe, a device or a folder): " + what);
}

// Why a save must leave the file at `path` (its links followed) alone, or nullptr when it may
// replace it or make it. The owner's write permission decides a read-only file, not whether
// this process could write it: a player who made the file read-only meant it, also when the
// game runs as root, who may write anything.
const char* left_alone_because(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return nullptr;  // missing: made
    if (S_ISLNK(st.st_mode)) return "it is a loop of symbolic links";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file but a pipe, a device or a folder";
    if ((st.st_mode & S_IWUSR) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return "it is read-only";
    }
    return nullptr;
}

// Temporary files of this name left by runs that died mid-save: ours (this process writes one
// file at a time, so none of its own can be in progress), those of processes that are gone,
// and any too old to be in progress. A leftover of a live program sharing the folder stays.
void remove_leftovers(const std::string& path) {
    if (!g_swept.insert(path).second) return;
    const std::string folder = parent_of(path), prefix = name_of(path) + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const auto now = std::chrono::system_clock::now();
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        const std::string leftover = folder + "/" + name;
        struct stat st {};
        if (::lstat(leftover.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const bool gone = pid <= 0 || pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        const bool old = now - std::chrono::system_clock::from_time_t(st.st_mtime) > kLeftoverAge;
        if (gone || old) ::unlink(leftover.c_str());
    }
    ::closedir(dir);
}

// The new file takes the owner, group and permissions of the one it replaces. The owner (and a
// group we are not in) only where we may give it, as root: then a run as root leaves no file
// its player cannot save; elsewhere the file becomes ours. False when the permissions fail.
bool keep_owner_and_mode(int fd, const struct stat& was) {
    if (was.st_uid != ::geteuid() || was.st_gid != ::getegid()) {
        if (::fchown(fd, was.st_uid, was.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), was.st_gid);
    }
    return ::fchmod(fd, was.st_mode & 07777) == 0;
}

// A temporary file of our own beside `path`: never one that exists, whoever left it there.
int open_temp(const std::string& path, std::string& temp, int& err) {
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++g_temp_counter);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) {
            err = errno;
            return fd;
        }
    }
    err = EEXIST;
    return -1;
}

}  // namespace

std::string save_folder() {
    const std::string folder = g_folder_override.empty() ? default_folder() : g_folder_override;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) report_folder(folder, ec.value());
    return folder;
}

void save_folder_set(const std::string& path) {
    g_folder_override = path;
    // A new folder, a new run for what is said once.
    g_reported_folders.clear();
    g_reported_paths.clear();
    g_swept.clear();
    g_mentioned.clear();
}

bool file_first_mention(const std::string& what) { return g_mentioned.insert(what).second; }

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

FileRead file_read(const std::string& name, std::string& out, std::size_t limit, std::string& why) {
    out.clear();
    why.clear();
    const std::string path = save_path(name);
    // Looked at before it is opened: opening some devices does something by itself.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        why = error_text(err);
        return err == ENOENT || err == ENOTDIR ? FileRead::missing : FileRead::failed;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "it is not a regular file but a pipe, a device or a folder";
        return FileRead::not_regular;
    }
    // Without blocking, in case a pipe took the file's place since.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        why = error_text(err);
        return err == ENOENT ? FileRead::missing : FileRead::failed;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "it is not a regular file but a pipe, a device or a folder";
        return FileRead::not_regular;
    }
    char chunk[65536];
    for (;;) {
        const std::size_t room = limit - out.size() + 1;  // one more byte tells "too large"
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, room));
        if (n < 0) {
            if (errno == EINTR) continue;
            why = error_text(errno);
            ::close(fd);
            out.clear();
            return FileRead::failed;
        }
        if (n == 0) break;
        out.append(chunk, static_cast<std::size_t>(n));
        if (out.size() > limit) {
            out.resize(limit);
            ::close(fd);
            why = "larger than " + std::to_string(limit) + " bytes";
            return FileRead::too_large;
        }
    }
    ::close(fd);
    return FileRead::ok;
}

bool file_read_all(const std::string& name, std::string& out) {
    std::string why;
    const FileRead r = file_read(name, out, file_read_limit, why);
    if (r == FileRead::ok) return true;
    if (r == FileRead::not_regular) {
        report_not_regular(save_path(name), "not read");
    } else if (r != FileRead::missing) {
        show_debug_message("cannot read " + save_path(name) + ": " + why);
    }
    out.clear();
    return false;
}

void file_write_fail_at(int step) { g_fail_at = step; }

void file_temp_counter_set(unsigned n) { g_temp_counter = n; }

bool file_save_refused(const std::string& name) {
    const std::string path = through_links(save_path(name));
    const char* why = left_alone_because(path);
    if (!why) return false;
    if (g_reported_paths.insert(path).second) {
        show_debug_message("cannot save " + path + ": " + why +
                           "; it is left as it is, and nothing the game saves to it is kept");
    }
    return true;
}

bool file_write_all(const std::string& name, const std::string& data) {
    if (file_save_refused(name)) return false;
    const std::string path = through_links(save_path(name));
    // The file's owner and permissions stay; a new file gets the usual ones.
    struct stat st {};
    const bool existed = ::stat(path.c_str(), &st) == 0;
    remove_leftovers(path);
    std::string temp;
    const char* failed = nullptr;
    int err = 0;
    int fd = -1;
    if (g_fail_at == file_fail_open) {
        failed = "open";
        err = EIO;
    } else if ((fd = open_temp(path, temp, err)) < 0) {
        failed = "open";
    } else if (existed && !keep_owner_and_mode(fd, st)) {
        failed = "open";
        err = errno;
    } else if (g_fail_at == file_fail_write) {
        write_fully(fd, data.data(), data.size() / 2);
        failed = "write";
        err = ENOSPC;
    } else if (!write_fully(fd, data.data(), data.size())) {
        failed = "write";
        err = errno;
    } else if (g_fail_at == file_fail_sync || flush(fd) != 0) {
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
        if (fd < 0 && std::strcmp(failed, "open") == 0 && is_folder_error(err) && g_fail_at != file_fail_open) {
            report_folder(parent_of(path), err);
        } else {
            show_debug_message("cannot write " + path + " (" + failed + "): " + error_text(err) +
                               "; the previous file is kept");
        }
        return false;
    }
    sync_folder(parent_of(path));
    return true;
}

namespace {

// A new file that must not replace one: false when the name is taken, or on failure.
bool write_new(const std::string& path, const std::string& data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = write_fully(fd, data.data(), data.size()) && flush(fd) == 0;
    if (::close(fd) != 0 || !ok) {
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string file_keep_aside(const std::string& name, const std::string& suffix, const std::string& text,
                            bool text_is_whole) {
    const std::string path = save_path(name);
    for (int n = 1; n < 1000; ++n) {
        const std::string kept = path + suffix + "-" + std::to_string(n);
        struct stat st {};
        if (::lstat(kept.c_str(), &st) == 0) continue;
        // Through a symbolic link to the file itself, so the kept bytes are the file's.
        if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno != EEXIST && text_is_whole && write_new(kept, text))) {
            sync_folder(parent_of(kept));
            return kept;
        }
        if (errno != EEXIST) break;
    }
    return "";
}

}  // namespace rt
