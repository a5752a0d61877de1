PRESET ?= dev
JOBS ?= $(shell nproc)
BUILD_DIR := build/$(PRESET)
# Sanitizer builds: leaks that system libraries keep are not ours.
export LSAN_OPTIONS ?= suppressions=$(CURDIR)/cmake/lsan.supp

.PHONY: deps configure build test run fuzz clean build-times

deps:
	@bash scripts/deps

configure: deps
	cmake --preset $(PRESET)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 300

run: build
	@if [ -x $(BUILD_DIR)/zuna-app/tavro-zuna ]; then $(BUILD_DIR)/zuna-app/tavro-zuna; \
	else echo "tavro-zuna is not built yet: the program lands with the start-up work"; fi

# The fuzz targets as libFuzzer programs (clang 16, sanitizers) in build/fuzz; see the README.
fuzz: deps
	cmake --preset fuzz
	cmake --build build/fuzz --target zuna-fuzz -j $(JOBS)

# The slowest translation units of the last build; BUDGET=60 fails when one took longer.
# Measure in a tree built with CCACHE_DISABLE=1: cache hits take no time.
build-times:
	@python3 scripts/build-times $(BUILD_DIR) $(if $(BUDGET),--over $(BUDGET))

clean:
	rm -rf build
