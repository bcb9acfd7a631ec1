// Starting several copies of the game on one machine for testing: each copy gets "-idN".
#pragma once

// This copy's number: the last "-id" parameter whose rest is a whole number, 0 without one.
// Started from the test runner (parameter 0 contains "Runner.exe"), it also puts on the
// clipboard the command line that starts the next copy.
int dp_copy_path();
