/*
 * Checks that a seed alone fixes the sequence of random draws, which a lockstep match needs to
 * stay equal on its machines. The same draws are made twice here and once in a child process, then
 * compared. Other tests cover seeding from the clock and the hooks through which a game supplies
 * its own generator.
 */
#include "lockstep/random.h"

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "lockstep_fixture.h"
#include "runtime/clock.h"
#include "runtime/random.h"

namespace {

using Random = LockstepTest;

// Mixes the library's draws with the runtime's own to show that one seed governs both. It yields
// four plus two values, the six that the pipe reader below expects.
std::vector<double> draws(double seed) {
    dp_randomSetSeed(seed);
    std::vector<double> v;
    for (int i = 0; i < 4; ++i) v.push_back(dp_random());
    v.push_back(rt::random(10));
    v.push_back(rt::choose({1, 2, 3}));
    return v;
}

// The draws of a fresh process: another machine of the match, as far as the generator knows.
std::vector<double> draws_in_another_process(double seed) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::vector<double> v = draws(seed);
        const ssize_t n = write(fds[1], v.data(), v.size() * sizeof(double));
        // _exit ends the child at once. A normal return would carry on running the test program in
        // a second process.
        _exit(n == static_cast<ssize_t>(v.size() * sizeof(double)) ? 0 : 1);
    }
    // The parent closes its write end before reading. Otherwise a child that died early would
    // leave read() waiting for an end of file that never comes.
    close(fds[1]);
    std::vector<double> v(6);
    const ssize_t n = read(fds[0], v.data(), v.size() * sizeof(double));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A short read empties the result, so the comparison fails instead of accepting zeros.
    if (n != static_cast<ssize_t>(v.size() * sizeof(double))) v.clear();
    return v;
}

TEST_F(Random, OneSeedOneSequence) {
    rt::random(1);  // this process's generator has moved on; the seed alone decides
    const std::vector<double> a = draws(1234567);
    EXPECT_EQ(draws(1234567), a);
    EXPECT_EQ(draws_in_another_process(1234567), a);
    EXPECT_NE(draws(1234568), a);
    for (double d : draws(99)) EXPECT_GE(d, 0);
    dp_randomSetSeed(1234567);
    const std::uint64_t before = rt::random_draw_count();
    const double first = dp_random();
    EXPECT_EQ(rt::random_draw_count(), before + 1);
    EXPECT_LT(first, 1);
    EXPECT_DOUBLE_EQ(first, a[0]);
}

TEST_F(Random, RandomizeFromTheClock) {
    rt::clock_use_virtual(true);
    dp_randomize();
    const std::int64_t s1 = rt::random_get_seed();
    // The virtual clock moves 0.3 s here and 1.3 s in total after the next wait, so only the
    // second wait leads to another second and another seed.
    rt::wait_ms(300);
    dp_randomize();
    EXPECT_EQ(rt::random_get_seed(), s1) << "same second, same seed";
    rt::wait_ms(1000);
    dp_randomize();
    EXPECT_NE(rt::random_get_seed(), s1);
    rt::clock_use_virtual(false);
    for (int i = 0; i < 3; ++i) {
        dp_randomize();
        EXPECT_GE(rt::random_get_seed(), 1);
        EXPECT_LE(rt::random_get_seed(), 2147483646);
    }
}

TEST_F(Random, TheGameMayReplaceTheLibrarysDraws) {
    static double seeded = 0;
    g_dp_random_next = [] { return 0.25; };
    g_dp_random_set_seed = [](double s) { seeded = s; };
    const std::uint64_t before = rt::random_draw_count();
    EXPECT_DOUBLE_EQ(dp_random(), 0.25);
    dp_randomSetSeed(77);
    EXPECT_DOUBLE_EQ(seeded, 77);
    // The unchanged count proves that the hooks replace the built-in generator and do not run
    // beside it.
    EXPECT_EQ(rt::random_draw_count(), before);
}

}  // namespace
