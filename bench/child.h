// A process started by a benchmark: the test peer, the lossy relay or the game itself. Its
// standard output is read line by line; its standard error goes to /dev/null. Whatever
// happens, the process is ended and reaped when the object goes.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace bench {

class Child {
  public:
    // `env` holds NAME=VALUE pairs set in the child before it runs the program.
    explicit Child(const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    // The process, until it has been reaped.
    pid_t pid() const { return pid_; }

    // The first line that starts with one of the prefixes, reading for at most `ms`; "" when
    // none came (the process ended or the time ran out). An empty prefix matches any line.
    std::string wait_for(std::initializer_list<std::string> prefixes, int ms);
    std::string wait_for(const std::string& prefix, int ms) { return wait_for({prefix}, ms); }
    // Every line read so far, in order.
    const std::vector<std::string>& lines() const { return lines_; }

    // Waits at most `ms` for the process to end on its own (then kills it): its exit status,
    // or -1 when it was killed, and what it used.
    int wait_exit(int ms, rusage* usage = nullptr);

  private:
    bool read_some(int ms);

    pid_t pid_ = -1;
    int fd_ = -1;
    std::string rest_;
    std::vector<std::string> lines_;
};

// The numbers that follow the first word of a line ("end 500 123 4567" -> 500, 123, 4567).
std::vector<double> numbers_after_word(const std::string& line);

}  // namespace bench
