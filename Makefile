# The two set-up commands (make run, make test), the benchmarks (make bench) and the
# profile reader's fuzzing (make fuzz).
BUILD   ?= build
JOBS    ?= $(shell nproc)
# A user's data never goes into the sources: make run keeps it in a folder of its own.
RUNHOME ?= $(HOME)/.local/share/korvid-dev

.PHONY: all deps build run test bench fuzz package clean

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

bench: build
	@bash bench/run.sh $(BUILD)

# The profile reader under libFuzzer for FUZZ_SECONDS (default ten minutes).
fuzz:
	@bash bench/fuzz.sh $(BUILD)

# The Debian package, built by CPack in the build folder; its dependencies are the
# packages of the libraries Korvid loads.
package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
