# The two set-up commands (make run, make test), the sanitizer run (make test-sanitize),
# the benchmarks (make bench) and the readers' fuzzing (make fuzz).
BUILD   ?= build
JOBS    ?= $(shell nproc)
# A user's data never goes into the sources: make run keeps it in a folder of its own.
RUNHOME ?= $(HOME)/.local/share/korvid-dev
# The sanitizer and the libFuzzer builds each keep a folder of their own.
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD     ?= build-fuzz
FUZZ_SECONDS   ?= 600
# Names of fuzz targets to run alone (make fuzz FUZZ_TARGETS="visitlst address"); all when empty.
FUZZ_TARGETS   ?=

.PHONY: all deps build run test test-sanitize bench fuzz package clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@mkdir -p -m 0700 $(RUNHOME)
	KORVID_HOME=$(RUNHOME) $(BUILD)/korvid $(CURDIR)/$(BUILD)/pages/start.html

test: build
	@bash scripts/run-tests.sh $(BUILD)

# Everything, tests included, built with address and undefined-behaviour checks, and every
# test run so; any report from our code fails the run.
test-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVID_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@bash scripts/run-sanitized-tests.sh $(SANITIZE_BUILD)

bench: build
	@bash bench/run.sh $(BUILD)

# Each fuzz target under libFuzzer (clang) for FUZZ_SECONDS.
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVID_LIBFUZZER=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_TARGETS="$(FUZZ_TARGETS)" bash tests/fuzz/run.sh $(FUZZ_BUILD)

# The Debian package, built by CPack in the build folder; its dependencies are the
# packages of the libraries Korvid loads.
package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
