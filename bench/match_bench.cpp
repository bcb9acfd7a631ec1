// Network matches between processes of the test peer program on loopback, paced at the game's
// 50 frames per second: the share of lock-step frames that advance on schedule (at the first
// step at which they are due) when a lossy relay with jitter sits between two machines, and
// the bytes per second each machine of a four-player match sends.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One process with its standard output collected line by line.
class Process {
  public:
    explicit Process(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        fd_ = fds[0];
    }
    ~Process() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    // The first line that starts with the prefix, within ms; "" when none came.
    std::string wait_for(const std::string& prefix, int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            for (const std::string& l : lines_) {
                if (l.rfind(prefix, 0) == 0) return l;
            }
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            rest_.append(buf, static_cast<size_t>(n));
            for (size_t nl; (nl = rest_.find('\n')) != std::string::npos;) {
                lines_.push_back(rest_.substr(0, nl));
                rest_.erase(0, nl + 1);
            }
        }
        for (const std::string& l : lines_) {
            if (l.rfind(prefix, 0) == 0) return l;
        }
        return "";
    }

  private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string rest_;
    std::vector<std::string> lines_;
};

std::vector<double> numbers(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    std::vector<double> out;
    for (double v; in >> v;) out.push_back(v);
    return out;
}

constexpr int kFrames = 500;  // ten seconds of play at 50 frames per second

// Host and joiner, the joiner's traffic through the relay with loss (percent) and jitter.
void BM_MatchFramesOnSchedule(benchmark::State& state) {
    const double loss = static_cast<double>(state.range(0)) / 100;
    double share = 0;
    for (auto _ : state) {
        Process host({FIREPIT_NETPEER, "--host", "0", "--machines", "2", "--frames",
                      std::to_string(kFrames), "--paced", "--delay", "4", "--limit-ms", "60000"});
        const std::vector<double> port = numbers(host.wait_for("ready", 10000));
        if (port.empty()) {
            state.SkipWithError("the host did not start");
            return;
        }
        const std::string target = "127.0.0.1:" + std::to_string(static_cast<int>(port[0]));
        Process relay({FIREPIT_RELAY, "--listen", "0", "--target", target, "--seed", "7",
                       "--drop", std::to_string(loss), "--delay", "5", "--jitter", "10",
                       "--seconds", "60"});
        Process* relay_port = &relay;
        const std::string listen = relay_port->wait_for("", 10000);
        Process joiner({FIREPIT_NETPEER, "--join", "127.0.0.1:" + listen, "--frames",
                        std::to_string(kFrames), "--paced", "--limit-ms", "60000", "--seed",
                        "3"});
        const std::vector<double> s = numbers(joiner.wait_for("schedule", 60000));
        host.wait_for("end", 5000);
        if (s.size() < 2 || s[0] <= 0) {
            state.SkipWithError("the match did not finish");
            return;
        }
        share = s[1] / s[0];
    }
    state.counters["on_schedule"] = share;
}
BENCHMARK(BM_MatchFramesOnSchedule)->Arg(0)->Arg(2)->Arg(5)->Iterations(1)->UseRealTime()
    ->Unit(benchmark::kSecond);

// Four machines directly on loopback: what each sends per second of play.
void BM_MatchBytesPerPeer(benchmark::State& state) {
    double per_second = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Process>> peers;
        peers.push_back(std::make_unique<Process>(std::vector<std::string>{
            FIREPIT_NETPEER, "--host", "0", "--machines", "4", "--frames",
            std::to_string(kFrames), "--paced", "--limit-ms", "60000"}));
        const std::vector<double> port = numbers(peers[0]->wait_for("ready", 10000));
        if (port.empty()) {
            state.SkipWithError("the host did not start");
            return;
        }
        const std::string at = "127.0.0.1:" + std::to_string(static_cast<int>(port[0]));
        for (int j = 0; j < 3; ++j) {
            peers.push_back(std::make_unique<Process>(std::vector<std::string>{
                FIREPIT_NETPEER, "--join", at, "--frames", std::to_string(kFrames), "--paced",
                "--limit-ms", "60000", "--seed", std::to_string(j + 2)}));
            peers.back()->wait_for("uid", 10000);
        }
        double total = 0;
        for (auto& p : peers) {
            const std::vector<double> end = numbers(p->wait_for("end", 60000));
            if (end.size() < 3) {
                state.SkipWithError("the match did not finish");
                return;
            }
            total += end[2];
        }
        // Bytes sent over the match's frames, as a mean per machine and second of play.
        per_second = total / 4 / (kFrames / 50.0);
    }
    state.counters["bytes_per_s_per_peer"] = per_second;
}
BENCHMARK(BM_MatchBytesPerPeer)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
