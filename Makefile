# SPDX-License-Identifier: GPL-3.0-or-later
# make run: install what is missing, build, start the program.
# make test: install what is missing, build, run every test.
# make test-sanitize: the same with AddressSanitizer and UndefinedBehaviorSanitizer.
# make fuzz: build the fuzz targets with clang and run each for FUZZ_SECONDS.
# make package: the .deb in $(BUILD)/.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVERO_WERROR=ON

SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build run test bench package clean test-sanitize fuzz

all: build

deps:
	@tools/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD)

run: build
	$(BUILD)/talvero/talvero

test: build
	ctest --test-dir $(BUILD) --output-on-failure --timeout 600

bench: build
	cmake --build $(BUILD) --target benchmarks
	@for b in $(BUILD)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; "$$b" || exit 1; done

# Any sanitizer report fails the test that made it; leaks of the libraries
# named in tools/lsan-suppressions.txt are not ours to mend.
$(SANITIZE_BUILD)/build.ninja: | deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVERO_WERROR=ON \
	    -DTALVERO_SANITIZE=ON -DCMAKE_CXX_COMPILER=g++

test-sanitize: deps $(SANITIZE_BUILD)/build.ninja
	cmake --build $(SANITIZE_BUILD)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:fast_unwind_on_malloc=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan-suppressions.txt:print_suppressions=0 \
	    ctest --test-dir $(SANITIZE_BUILD) --output-on-failure --timeout 1200

$(FUZZ_BUILD)/build.ninja: | deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVERO_FUZZ=ON \
	    -DCMAKE_CXX_COMPILER=clang++

fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) --target fuzzers
	tools/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
