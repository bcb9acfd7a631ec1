# Read by ctest after the discovered tests: limits of their own for the tests that take minutes.
# The tutorial played through in the real program plays about 20,000 steps, each decision first
# played out in forked copies of the game; alone it takes two to three minutes, but on a machine
# shared with other builds it has taken over five.
set_tests_properties(TutorialRun.TheTutorialPlayedThroughInTheRealProgram PROPERTIES TIMEOUT 900)
