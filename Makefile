# `make run` and `make test` do all the set-up on a fresh Debian machine.
BUILD ?= build
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 30
# Tests that measure the process itself or starve it of descriptors, which a sanitizer's
# own memory and files would spoil.
NOT_UNDER_SANITIZERS = IdleMemory|OutOfDescriptors|browser_pages

.PHONY: run test build setup sanitize fuzz

setup:
	tools/setup.sh

build: setup
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/tellavinade

# Every test, then the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# the tests whose threads meet (CTest label "threads") under ThreadSanitizer, and a short
# run of every fuzz target.
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) sanitize fuzz

sanitize: setup
	cmake -S . -B build-asan -G Ninja -DSANITIZE=address,undefined
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS) -E '$(NOT_UNDER_SANITIZERS)'
	cmake -S . -B build-tsan -G Ninja -DSANITIZE=thread
	cmake --build build-tsan -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j $(JOBS) \
	  -L '^threads$$' -E '$(NOT_UNDER_SANITIZERS)'

fuzz: setup
	CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DFUZZ=ON -DBUILD_TESTING=OFF
	cmake --build build-fuzz -j $(JOBS)
	fuzz/run.sh build-fuzz $(FUZZ_SECONDS)
