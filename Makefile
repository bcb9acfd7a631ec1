# The README's contract: `make play` and `make test` work on a fresh Debian machine.
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
BUILD   ?= build
PACKAGES = g++ make cmake pkg-config libsdl2-dev libx11-dev libpng-dev libcurl4-openssl-dev \
           libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-utils xdotool
FUZZ_PACKAGES = clang libclang-rt-14-dev
# The link benchmark measures ENet beside our link layer; nothing else uses it.
BENCH_PACKAGES = libenet-dev

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: play test soak bench fuzz deps fuzz-deps bench-deps release clean

# Installs only what is missing; `apt-get update` runs once, before the first install.
deps:
	@missing=""; for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

fuzz-deps:
	@missing=""; for p in $(FUZZ_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

bench-deps:
	@missing=""; for p in $(BENCH_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

# Configured when new, or when this file (and so maybe the options) changed since: otherwise
# the build itself runs cmake again when a CMakeLists.txt or the set of sources changes.
RELEASE_CONFIGURED = $(BUILD)/release/configured.stamp
release: deps
	@if [ ! -f $(RELEASE_CONFIGURED) ] || [ Makefile -nt $(RELEASE_CONFIGURED) ]; then \
	  echo cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DFIREPIT_TESTS=OFF; \
	  cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DFIREPIT_TESTS=OFF && \
	  touch $(RELEASE_CONFIGURED); \
	fi
	cmake --build $(BUILD)/release -j $(JOBS) --target firepit

# What the release build is made of. `make play` builds only when one of them is newer than
# its last build (a file added or removed makes its folder newer): with nothing changed the
# game starts at once. The stamp is made before the build, so a change made during it counts.
PLAY_INPUTS = Makefile CMakeLists.txt cmake src assets extlib
PLAY_STAMP  = $(BUILD)/release/play.stamp

# Without a display the program could only say so once built: it is said first, in the
# program's words. A run with --headless needs none, nor does one with a video driver named.
play:
	@case " $(ARGS) " in *" --headless "*) ;; *) \
	  why=""; \
	  if [ -z "$$DISPLAY$$WAYLAND_DISPLAY$$SDL_VIDEODRIVER" ]; then \
	    why="neither DISPLAY nor WAYLAND_DISPLAY is set"; \
	  elif [ -z "$$WAYLAND_DISPLAY$$SDL_VIDEODRIVER" ] && command -v xdpyinfo >/dev/null && \
	       ! xdpyinfo >/dev/null 2>&1; then \
	    why="the X server of DISPLAY=$$DISPLAY does not answer"; \
	  fi; \
	  if [ -n "$$why" ]; then \
	    echo "firepit: cannot open the window: no display: cannot open a window ($$why); run with --headless (make play ARGS=--headless)" >&2; \
	    exit 1; \
	  fi;; \
	esac
	@if [ ! -x $(BUILD)/release/firepit ] || [ ! -f $(PLAY_STAMP) ] || \
	   [ -n "$$(find $(PLAY_INPUTS) -newer $(PLAY_STAMP) -print -quit)" ]; then \
	  mkdir -p $(BUILD)/release && touch $(PLAY_STAMP).next && \
	  $(MAKE) --no-print-directory release && mv $(PLAY_STAMP).next $(PLAY_STAMP); \
	fi
	$(BUILD)/release/firepit $(ARGS)

test: deps
	cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIREPIT_SANITIZE=ON
	cmake --build $(BUILD)/test -j $(JOBS)
	cd $(BUILD)/test && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# Long multi-process runs, in the test build: whole network matches of the test peer through
# a lossy relay (SOAK_ARGS go to that program), the table of departures (every row, four side
# by side), then every online match of the real program (two, three and four machines,
# directly and through the relay); the table and the online matches SOAK_REPEAT times over.
SOAK_REPEAT ?= 3
soak: deps
	cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIREPIT_SANITIZE=ON
	cmake --build $(BUILD)/test -j $(JOBS) --target soak_net departure_table test_e2e
	$(BUILD)/test/tests/soak_net $(SOAK_ARGS)
	$(BUILD)/test/tools/departure_table --repeat $(SOAK_REPEAT)
	cd $(BUILD)/test && FIREPIT_SOAK=1 ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  tests/test_e2e --gtest_filter='*OnlineMatch*' --gtest_repeat=$(SOAK_REPEAT)

# Prints one table of every figure; each benchmark's own report is kept beside it, as text and
# as JSON. BENCH_ARGS go to the benchmark program (such as --benchmark_filter=Draw).
bench: deps bench-deps
	cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DFIREPIT_TESTS=OFF -DFIREPIT_BENCH=ON
	cmake --build $(BUILD)/bench -j $(JOBS)
	$(BUILD)/bench/bench/firepit_bench --full-output=$(BUILD)/bench/benchmarks.txt \
	  --benchmark_out=$(BUILD)/bench/benchmarks.json --benchmark_out_format=json $(BENCH_ARGS)

# FUZZ_SECONDS bounds each target's run. Undefined behaviour stops a run like a crash does: the
# fuzz build lets the sanitizer recover, so without halt_on_error a report would scroll past.
# A target's dictionary (fuzz/<name>.dict) and extra options (fuzz/<name>.options, such as
# allocation limits) are used when present; crashing inputs are kept in
# $(BUILD)/fuzz/artifacts.
FUZZ_SECONDS ?= 60
fuzz: deps fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DFIREPIT_TESTS=OFF -DFIREPIT_FUZZ=ON
	cmake --build $(BUILD)/fuzz/fuzz -j $(JOBS)
	@mkdir -p $(BUILD)/fuzz/artifacts
	@for t in $(BUILD)/fuzz/fuzz/fuzz_*; do \
	  [ -f "$$t" ] && [ -x "$$t" ] || continue; echo "== $$t"; \
	  dict=fuzz/$${t##*/fuzz_}.dict; [ -f "$$dict" ] && dict="-dict=$$dict" || dict=""; \
	  opts=fuzz/$${t##*/fuzz_}.options; [ -f "$$opts" ] && opts="$$(cat $$opts)" || opts=""; \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  "$$t" $$dict $$opts -artifact_prefix=$(BUILD)/fuzz/artifacts/ \
	    -max_total_time=$(FUZZ_SECONDS) -max_len=4096 || exit 1; done

clean:
	rm -rf $(BUILD)
