# The two commands of the README: `make run` and `make test`. Each installs what it needs,
# configures and builds first, so both work on a fresh Debian machine.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build run test test-unit test-sanitize bench pgo fuzz clean

all: build

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The main job: the environment where there is a display, else the command-line host on
# the hello example (scripts/run.sh says which).
run: build
	./scripts/run.sh $(BUILD)

test: test-unit test-sanitize

# Tests against real servers and threads run many at once on a loaded machine: a test that
# fails is run again (up to twice more), and the run prints every failure it saw.
CTEST_RETRY ?= --repeat until-pass:3

test-unit: build
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure $(CTEST_RETRY)

# The engine and platform tests once more under AddressSanitizer and UBSan.
test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DHX_SANITIZE=address,undefined -DHX_GUI=OFF -DHX_BENCH=OFF $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target hx_sanitize_tests
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) -j $(JOBS) -L sanitize --output-on-failure $(CTEST_RETRY)

# The command-line host built with a profile of its own training runs (bench/pgo_build.sh:
# an instrumented build, training on programs that are not the benchmarks, the optimised
# build), in build folders of its own; the normal build and CI do not use it.
# GCC builds it: measured against clang 14 (`make pgo PGO_COMPILER=clang`, with and
# without a profile), GCC's host ran the workloads in fewer instructions and, the
# remainder loop aside, in less CPU time.
PGO_GEN_BUILD ?= build-pgo-gen
PGO_BUILD     ?= build-pgo
PGO_COMPILER  ?= gcc

pgo: deps
	HX_PGO_COMPILER=$(PGO_COMPILER) bench/pgo_build.sh $(PGO_GEN_BUILD) $(PGO_BUILD) $(JOBS)

# The whole-process figures of the script host come from the profile-guided host;
# `make bench BENCH_PGO=0` measures the plain Release host of $(BUILD) instead.
BENCH_PGO ?= 1
bench: build $(if $(filter 1,$(BENCH_PGO)),pgo)
	@if [ -x bench/run.sh ]; then \
	  BENCH_TARVEL_BUILD=$(if $(filter 1,$(BENCH_PGO)),$(PGO_BUILD),$(BUILD)) bench/run.sh $(BUILD); \
	else echo "no benchmarks yet"; fi

fuzz: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DHX_FUZZ=ON -DHX_GUI=OFF -DHX_BENCH=OFF -DHX_SANITIZE=address,undefined
	cmake --build build-fuzz -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz $(PGO_GEN_BUILD) $(PGO_BUILD)
