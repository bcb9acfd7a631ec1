// The optional score reports: at the end of a level room the run can be reported to a score
// site, an HTTP GET of the site's "/submitscore.php" with the run in the query. They go out
// through the external library "downloaddll.dll" (its function `DownloadFile(url, file)`,
// which fetches the address into a file, here "result.txt" in the save folder, never read).
// Nothing is sent when the library is absent, when no site is set ([scores] site in
// settings.ini) or in the tutorial. Reports are fire-and-forget: they change nothing in the
// game, and the library fetches on a thread of its own, so no step waits for the site.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

// The full report of a run: name, character, cause of the last death, level, score and mode
// (5 for SFMT once it is official).
void scrSubmit();
// The crate count of a run.
void scrSubmitCrates();
// Hands the address to the library's `DownloadFile`; its result (0 when the library cannot be
// used).
double download_file(const std::string& url, const std::string& file);

// A query value as the address carries it: every byte of its UTF-8 text other than the letters,
// digits and "-._~" as %XX, so no name can end a value, add a key or cut the query.
std::string url_encode(const std::string& value);
// The report address with the query keys and their values (each encoded), in order.
std::string report_url(const std::string& site,
                       const std::initializer_list<std::pair<const char*, std::string>>& query);
