# The README's commands. `make test` is what CI runs on a clean clone.
JOBS ?= $(shell nproc)

.PHONY: test bench run deps build release clean fuzz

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

# Converts the sample tables into build/run/.
run: release
	mkdir -p build/run
	cd build/run && ../release/src/app/merkext --merkato ../../samples/DBF001.DBF ../../samples/DBF002.DBF
	cd build/run && ../release/src/app/merkext --orvalo ../../samples/ORVALO.DBF

# Fuzzes the table and memo readers with clang's libFuzzer for FUZZ_SECONDS per target
# (docs/fuzzing.md); installs clang's fuzzer runtime if it is missing.
FUZZ_SECONDS ?= 60
fuzz:
	JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) ./fuzz/run

clean:
	rm -rf build
