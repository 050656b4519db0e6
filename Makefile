# `make run` and `make test` do all the set-up on a fresh Debian machine.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build setup

setup:
	tools/setup.sh

build: setup
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/tellavinade

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
