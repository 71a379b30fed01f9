# The two commands of the README, and a few for developers.
JOBS   ?= $(shell nproc)
CMAKE  ?= cmake
GEN    := -G Ninja

.PHONY: setup configure build run test quick model-check format format-check bench fuzz package package-check clean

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

# The edit-compile-test loop: one tree (Debug, sanitizers, warnings as errors), its tests, no
# format check and no package; TESTS picks tests by a regular expression (TESTS=Decode).
TESTS ?=
quick:
	@$(CMAKE) -S . -B build/quick $(GEN) -DCMAKE_BUILD_TYPE=Debug -DTESSOLIN_SANITIZE=ON -DTESSOLIN_WERROR=ON \
	  $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache) >/dev/null
	@$(CMAKE) --build build/quick -j $(JOBS)
	cd build/quick && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) $(if $(TESTS),-R '$(TESTS)')

# The committed key-finder model against a rebuild from its input texts; skipped, successfully,
# where those texts are not installed.
model-check:
	scripts/build-keyfinder-model --check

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

# The Debian package, from a Release tree of its own with Debian's hardening flags; only the
# installed programs and files are built. build/ then holds exactly one package, named by CPack
# after its control fields.
BUILDFLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
package: setup
	@$(CMAKE) -S . -B build/package $(GEN) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
	  "-DCMAKE_CXX_FLAGS=$$($(BUILDFLAGS) CPPFLAGS) $$($(BUILDFLAGS) CXXFLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$$($(BUILDFLAGS) LDFLAGS)" >/dev/null
	@$(CMAKE) --build build/package -j $(JOBS) --target tessolin tessolin-decode tessolin-eval packaging_files
	@rm -rf build/package/cpack build/tessolin_*.deb
	@cd build/package && cpack -G DEB >/dev/null
	@mv build/package/cpack/tessolin_*.deb build/
	@ls build/tessolin_*.deb

# desktop-file-validate, appstreamcli and lintian over the package, and what they do not check.
package-check: package
	scripts/lint-package build/tessolin_*.deb

clean:
	rm -rf build
