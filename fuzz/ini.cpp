// Hand-edited or damaged ini files through the reader, and the writer round trip: whatever the
// bytes, reading never crashes or runs away; what a save writes reads back as the same file;
// and a value written is read back as written (less the line breaks writes refuse).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/debug.h"
#include "runtime/files.h"
#include "runtime/ini.h"

namespace {

std::string g_folder;

bool start() {
    rt::debug_set_trace_file("/dev/null");  // damaged files say so
    std::string pattern = (std::filesystem::temp_directory_path() / "firepit-fuzz-ini-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    g_folder = pattern;
    rt::save_folder_set(g_folder);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_folder, ec);
    });
    return true;
}

std::string without_breaks(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c != '\r' && c != '\n' && c != '\0') out += c;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = start();
    (void)started;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Reading: what the reader made of the bytes, written out, reads as itself.
    if (!rt::file_write_all("in.ini", bytes)) std::abort();
    rt::ini_open("in.ini");
    const std::string once = rt::ini_close();
    if (!rt::file_write_all("again.ini", once)) std::abort();
    rt::ini_open("again.ini");
    const std::string twice = rt::ini_close();
    if (twice != once) std::abort();

    // Writing: the bytes split into a section, a key and a value.
    const std::size_t a = size / 3, b = 2 * size / 3;
    const std::string section = bytes.substr(0, a), key = bytes.substr(a, b - a), value = bytes.substr(b);
    std::filesystem::remove(g_folder + "/w.ini");
    rt::ini_open("w.ini");
    rt::ini_write_string(section, key, value);
    const bool kept = rt::ini_key_exists(without_breaks(section), without_breaks(key));
    rt::ini_close();
    rt::ini_open("w.ini");
    if (kept && rt::ini_read_string(without_breaks(section), without_breaks(key), "\x01") != without_breaks(value)) {
        std::abort();
    }
    rt::ini_close();
    return 0;
}
