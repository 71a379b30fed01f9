# The two commands of the README, and a few for developers.
JOBS   ?= $(shell nproc)
CMAKE  ?= cmake
GEN    := -G Ninja

.PHONY: setup configure build run test format format-check bench fuzz clean

setup:
	@scripts/setup

configure: setup
	@$(CMAKE) -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@$(CMAKE) --build build -j $(JOBS)

# Only the window program, so the first run does not wait for the tests and benchmarks.
run: configure
	@$(CMAKE) --build build -j $(JOBS) --target tessolin
	build/bin/tessolin

# Tests run twice: in a tree built with AddressSanitizer and UndefinedBehaviorSanitizer, and in a
# Release tree; warnings are errors in both.
test: setup format-check
	@$(CMAKE) -S . -B build/sanitize $(GEN) -DCMAKE_BUILD_TYPE=Debug -DTESSOLIN_SANITIZE=ON -DTESSOLIN_WERROR=ON >/dev/null
	@$(CMAKE) --build build/sanitize -j $(JOBS)
	cd build/sanitize && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	@$(CMAKE) -S . -B build/release $(GEN) -DCMAKE_BUILD_TYPE=Release -DTESSOLIN_WERROR=ON >/dev/null
	@$(CMAKE) --build build/release -j $(JOBS)
	cd build/release && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

SOURCES = $(shell git ls-files '*.cpp' '*.h')

format:
	@clang-format -i $(SOURCES)

# Fails on any source that clang-format would change.
format-check: setup
	@clang-format --dry-run --Werror $(SOURCES)

bench: build
	@for b in build/bin/bench-*; do "$$b" || exit 1; done
	bench/cli-vs-python build/bin

# libFuzzer targets need clang; FUZZ_SECONDS bounds each run.
FUZZ_SECONDS ?= 60
fuzz: setup
	@CXX=clang++ $(CMAKE) -S . -B build/fuzz $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSOLIN_FUZZ=ON >/dev/null
	@$(CMAKE) --build build/fuzz -j $(JOBS) --target fuzzers
	@for f in build/fuzz/bin/fuzz-*; do \
	  name=$$(basename $$f); mkdir -p build/fuzz/corpus/$$name; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -timeout=5 -rss_limit_mb=2048 build/fuzz/corpus/$$name fuzz/corpus/$$name || exit 1; \
	done

clean:
	rm -rf build
