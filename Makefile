PRESET ?= dev
JOBS ?= $(shell nproc)
BUILD_DIR := build/$(PRESET)
# Sanitizer builds: leaks that system libraries keep are not ours.
export LSAN_OPTIONS ?= suppressions=$(CURDIR)/cmake/lsan.supp

.PHONY: deps configure build test run demo fuzz fuzz-run clean build-times before-stop

deps:
	@bash scripts/deps

configure: deps
	cmake --preset $(PRESET)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 300

run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tavro-zuna
	$(BUILD_DIR)/zuna-app/tavro-zuna

# The program against the loopback fake backend with the demo session (DEMO_FRESH=1: no
# identity yet).
demo: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tavro-zuna zuna-fake-backend
	BUILD_DIR=$(BUILD_DIR) bash scripts/demo

# The fuzz targets as libFuzzer programs (clang 16, sanitizers) in build/fuzz; see the README.
fuzz: deps
	cmake --preset fuzz
	cmake --build build/fuzz --target zuna-fuzz -j $(JOBS)

# Every fuzz target (or FUZZ_TARGETS) from its seeds, side by side, FUZZ_SECONDS each (600)
# under its RSS limit; says which stopped (scripts/fuzz-run).
FUZZ_SECONDS ?= 600
fuzz-run: fuzz
	bash scripts/fuzz-run -t $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Before a session stops: the sanitizer suite when C++ sources changed (scripts/before-stop).
before-stop:
	bash scripts/before-stop $(BASE)

# The slowest translation units of the last build; BUDGET=60 fails when one took longer.
# Measure in a tree built with CCACHE_DISABLE=1: cache hits take no time.
build-times:
	@python3 scripts/build-times $(BUILD_DIR) $(if $(BUDGET),--over $(BUDGET))

clean:
	rm -rf build
