# The README's commands. `make test` is what CI runs on a clean clone.
JOBS ?= $(shell nproc)

.PHONY: test bench run deps build release clean

deps:
	./scripts/install-deps

build: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)

test: build
	ctest --preset debug -j $(JOBS)

release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

bench: release
	./bench/run-benchmarks build/release

run: release
	./build/release/src/app/merkext

clean:
	rm -rf build
