# SPDX-License-Identifier: GPL-3.0-or-later
# make run: install what is missing, build, start the program.
# make test: install what is missing, build, run every test.
# make package: the .deb in $(BUILD)/.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVERO_WERROR=ON

.PHONY: all deps configure build run test bench package clean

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

package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD)
