# The two set-up commands of the README: `make run` and `make test`; `make
# soak` runs the random-input soak of the started program longer than CI does.
BUILD ?= build
JOBS ?= $(shell nproc)
export CCACHE_SLOPPINESS := time_macros
export CCACHE_NOHASHDIR := 1
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: deps configure build run test bench soak clean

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

# kivapp with the toolkit under ASan and UBSan, in a folder of its own, with
# the user story suite that drives it in the stories the soak runs first.
SOAK_BUILD ?= build-soak
SOAK_SECONDS ?= 600
SOAK_SEEDS ?= 1 2 3 4 5 6
soak: deps
	@cmake -S . -B $(SOAK_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_BUILD_TESTS=ON \
	       -DKIV_BUILD_BENCH=OFF -DKIV_SANITIZE=address,undefined >/dev/null
	@ninja -C $(SOAK_BUILD) -j $(JOBS) kivapp app_user_stories_gui_test
	@scripts/soak-gui.sh --build $(SOAK_BUILD) --seconds $(SOAK_SECONDS) --seeds "$(SOAK_SEEDS)"

clean:
	rm -rf $(BUILD)
