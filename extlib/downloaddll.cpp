// downloaddll: the optional library that carries the game's score reports. The game loads it
// by name when it is present (beside the program or on the library path) and calls
//
//     double DownloadFile(const char* url, const char* file)
//
// which fetches the address into the file. The call only queues the fetch and returns at once:
// one worker thread of the library does the fetching, so the game's step never waits on the
// network, however slow or silent the site is. Reports are fire-and-forget: the game never
// reads the file, and a failed fetch leaves it as it was.
//
// Only http and https are fetched, redirects are not followed, and a fetch gives up after a
// bounded time, or once the reply passes reply_max bytes (a site's reply is a word or two: one
// that sends without end would fill the disk the profile is saved on). When the program ends,
// a fetch still in flight is abandoned at once.
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr std::size_t queue_max = 32;  // fetches waiting; further calls are refused
constexpr long connect_timeout_s = 10;
constexpr long fetch_timeout_s = 30;
constexpr std::size_t reply_max = 64 * 1024;

// The file a reply goes to and how much of it has come.
struct Reply {
    std::FILE* file = nullptr;
    std::size_t size = 0;
};

struct Job {
    std::string url;
    std::string file;
};

class Fetcher {
  public:
    // libcurl is set up before this object's own end is registered, so the program's end
    // undoes this object (stopping the worker) before the TLS library below curl cleans up.
    Fetcher() : curl_ready_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}

    // At the program's end: a fetch in flight is abandoned at its next progress call.
    ~Fetcher() {
        stopping_flag_ = true;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable()) worker_.join();
        if (curl_ready_) curl_global_cleanup();
    }

    bool queue(Job job) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ || jobs_.size() >= queue_max) return false;
        jobs_.push_back(std::move(job));
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
        wake_.notify_one();
        return true;
    }

  private:
    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            if (curl_ready_) fetch(job);
        }
    }

    // Fewer bytes taken than given abandons the fetch.
    static std::size_t write(char* data, std::size_t size, std::size_t n, void* to) {
        Reply& reply = *static_cast<Reply*>(to);
        const std::size_t bytes = size * n;
        if (bytes > reply_max - reply.size) return 0;
        reply.size += bytes;
        return std::fwrite(data, 1, bytes, reply.file);
    }

    // Called by curl at least once a second, also while nothing arrives: a non-zero answer
    // abandons the fetch, which is how the end of the program stops a silent site's wait.
    static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Fetcher*>(self)->stopping_flag_.load() ? 1 : 0;
    }

    void fetch(const Job& job) {
        CURL* curl = curl_easy_init();
        if (!curl) return;
        // The reply goes to a temporary file that replaces the old one only when complete.
        const std::string part = job.file + ".part";
        Reply reply;
        std::FILE* out = reply.file = std::fopen(part.c_str(), "wb");
        if (!out) {
            curl_easy_cleanup(curl);
            return;
        }
        curl_easy_setopt(curl, CURLOPT_URL, job.url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // no alarm signals from a thread
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connect_timeout_s);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, fetch_timeout_s);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        const CURLcode done = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        const bool closed = std::fclose(out) == 0;
        if (done == CURLE_OK && closed) {
            std::rename(part.c_str(), job.file.c_str());
        } else {
            std::remove(part.c_str());
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::thread worker_;
    bool stopping_ = false;
    std::atomic<bool> stopping_flag_{false};  // read by the progress callback without the lock
    const bool curl_ready_;
};

Fetcher& fetcher() {
    static Fetcher f;
    return f;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) double DownloadFile(const char* url,
                                                                      const char* file) {
    if (!url || !file || !*url || !*file) return 0;
    return fetcher().queue({url, file}) ? 1 : 0;
}
