# The two set-up commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
export CCACHE_SLOPPINESS := time_macros
export CCACHE_NOHASHDIR := 1
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: deps configure build run test bench clean

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_LEAN_TEST_BINARIES=ON >/dev/null

build: configure
	@ninja -C $(BUILD) -j $(JOBS)

# Opens the demo patcher, which computes and prints; Ctrl-C quits it.
DEMO ?= examples/arithmetic.kivpat
run: configure
	@ninja -C $(BUILD) -j $(JOBS) kivapp
	@$(BUILD)/kivapp $(DEMO)

test: build
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --no-tests=error

bench: build
	@for b in $(BUILD)/*_bench; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD)
