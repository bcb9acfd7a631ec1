/*
 * Turns the state of a finished run into a web address and hands it to an external library. Both
 * report functions follow the same path: they check that reporting is possible, read the values
 * from `UberCont` or `BackCont`, build the address with `report_url` and pass it to
 * `download_file`. The result of that call is dropped, so a failed report goes unnoticed by the
 * run.
 */
#include "levels/score_reports.h"

#include "game/backcont.h"
#include "game/object_ids.h"
#include "game/settings.h"
#include "game/uber_cont.h"
#include "runtime/external.h"
#include "runtime/files.h"
#include "runtime/real.h"
#include "runtime/strings.h"
#include "runtime/world.h"

namespace {

const std::string dll = "downloaddll.dll";
const std::string reply_file = "result.txt";

// The handle of the library's function, defined anew by every fetch.
int DownloadFile = -1;

// Reports go out only with a site to send them to, the library to carry them, and outside the
// tutorial.
bool reports_possible() {
    if (g_score_site.empty()) return false;
    if (rt::instance_exists(obj_TutSpawner)) return false;
    // An empty path means the library was not found; it is looked up only once the two other tests
    // have passed.
    return !rt::external_library_path(dll).empty();
}

}  // namespace

std::string url_encode(const std::string& value) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: a negative char from UTF-8 text would make the shift below index
    // outside `hex`.
    for (const unsigned char ch : value) {
        const bool plain = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                           (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == '_' ||
                           ch == '~';
        if (plain) {
            out += static_cast<char>(ch);
        } else {
            // The high four bits give the first digit and the low four the second: a space, byte
            // 32, becomes %20.
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

std::string report_url(const std::string& site,
                       const std::initializer_list<std::pair<const char*, std::string>>& query) {
    std::string url = site + "/submitscore.php";
    char sep = '?';
    // The first pair follows "?" and later ones "&", so a single pair t and 12 ends the address in
    // "?t=12". Keys are added as they are, so they must need no encoding.
    for (const auto& [key, value] : query) {
        url += sep;
        url += key;
        url += '=';
        url += url_encode(value);
        sep = '&';
    }
    return url;
}

double download_file(const std::string& url, const std::string& file) {
    // The signature given here, two strings in and a number out, must match the library's function
    // and the arguments of the call below.
    DownloadFile = rt::external_define(dll, "DownloadFile", rt::dll_stdcall, rt::ty_real, 2,
                                       {rt::ty_string, rt::ty_string});
    return rt::external_call(DownloadFile, {url, file});
}

void scrSubmit() {
    if (!reports_possible()) return;
    const UberCont* uc = rt::first<UberCont>();
    if (!uc) return;
    double diff = uc->difficulty;
    // Only mode 3 is renumbered, and only in the local copy: with `official` at 1 it is sent as 5,
    // otherwise as 3, while `difficulty` itself keeps its value.
    if (rt::eq(uc->official, 1) && rt::eq(diff, 3)) diff = 5;
    const double crates = rt::field<BackCont>(&BackCont::crates);
    const std::string url = report_url(g_score_site, {{"n", uc->name},
                                                      {"c", rt::string(uc->skin)},
                                                      {"f", rt::string(uc->lastdeath)},
                                                      {"l", rt::string(uc->lastlevel)},
                                                      {"s", rt::string(crates)},
                                                      {"m", rt::string(diff)}});
    download_file(url, rt::save_path(reply_file));
}

// Needs no `UberCont`, unlike the full report: the crate count is the only value sent.
void scrSubmitCrates() {
    if (!reports_possible()) return;
    const double crates = rt::field<BackCont>(&BackCont::crates);
    download_file(report_url(g_score_site, {{"t", rt::string(crates)}}), rt::save_path(reply_file));
}
