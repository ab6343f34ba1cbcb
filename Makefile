# Top-level commands: `make run`, `make check`, `make bench`.
BUILD   ?= build
SRC     := $(dir $(abspath $(lastword $(MAKEFILE_LIST))))
JOBS    ?= $(shell nproc)
GEN      = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build engine run check bench asan clean

# The Debian packages: `make run` installs what building and running the
# engine needs; the targets that build or run the tests and benchmarks add
# what those need (a target-specific variable, so it reaches `deps` through
# configure).
build check bench asan: DEPS_FOR = --tests

deps:
	@scripts/install-deps $(DEPS_FOR)

$(BUILD)/build.ninja: CMakeLists.txt
	@$(GEN) > /dev/null

configure: deps
	@$(GEN) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# What the prompt needs: the engine, its S library and the line editor
# lineed, not the tests.
engine: configure
	@cmake --build $(BUILD) -j $(JOBS) --target slibrary lineed

# The engine starts in the user's current directory, whose ".Data" is the
# working database (made when missing).  scripts/vorel starts it so that
# the interrupt key reaches the engine and not make.
run: engine
	@VOREL_BUILD="$(abspath $(BUILD))" exec "$(SRC)scripts/vorel"

check: build
	@cd $(BUILD) && ctest -j $(JOBS) --timeout 600 --output-on-failure

# The address-checked build: everything built with the address sanitizer in
# $(BUILD)-asan, then every test run under it: the unit programs, the S
# transcripts (also with the internal checks on) and the tests of the
# programs and libraries.  Every program of that build carries the
# sanitizer's options (no leak reports: the session keeps its start-up
# tables until the process ends; an allocation that cannot be met returns
# null), so they hold however a test starts it; they are also given here
# for the programs that are not ours.  The stack is raised because the
# sanitizer's frames are larger and the deep transcripts recurse thousands
# of levels.
asan: deps
	@cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOREL_ASAN=ON > /dev/null
	@ASAN_OPTIONS=detect_leaks=0 cmake --build $(BUILD)-asan -j $(JOBS)
	@ulimit -s unlimited 2>/dev/null || ulimit -s "$$(ulimit -Hs)"; \
	  cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 \
	  ctest -j $(JOBS) --timeout 900 --output-on-failure

# BENCH=<program> runs one bench program (bench/<program>), ROW=<rows> only
# the rows named (separated by commas; the program reads BENCH_ROW), and
# REPS=<n> asks for n rounds a row (at least five).  Each program's output
# is framed by "### bench" and "### end" lines that carry its name, the
# time and the load average.  SPEED=<file> keeps the whole output in
# $(BUILD)/bench.log and then rewrites that file's table of each program
# run (scripts/speed-table; the other programs' tables stay as they are).
bench: build
	@cmake --build $(BUILD) --target $(if $(BENCH),bench_$(BENCH),benches) -j $(JOBS)
	@for b in $(if $(BENCH),$(BUILD)/bench/$(BENCH),$(BUILD)/bench/*); do \
	  [ -x "$$b" ] && [ -f "$$b" ] || continue; \
	  echo "### bench $${b##*/} $$(date -u +%Y-%m-%dT%H:%MZ) load $$(cut -d' ' -f1 /proc/loadavg)"; \
	  BENCH_ROW="$(ROW)" BENCH_REPS="$(REPS)" "$$b"; rc=$$?; \
	  echo "### end $${b##*/} $$(date -u +%Y-%m-%dT%H:%MZ) load $$(cut -d' ' -f1 /proc/loadavg) status $$rc"; \
	done $(if $(SPEED),2>&1 | tee $(BUILD)/bench.log); true
	$(if $(SPEED),@$(SRC)scripts/speed-table $(BUILD)/bench.log $(SPEED))

clean:
	rm -rf $(BUILD) $(BUILD)-asan
