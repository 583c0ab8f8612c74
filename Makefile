# The README's commands. `make test` is what CI runs on a clean clone.
JOBS ?= $(shell nproc)

.PHONY: test bench run convert-samples deps build release clean fuzz package install-check \
	format format-check tsan

deps:
	./scripts/install-deps

build: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)

# Every test twice: in the debug build under the sanitizers, and in the release build, which is
# what users run (its threads and timings are the ones that ship).
test: build release
	ctest --preset debug -j $(JOBS)
	ctest --preset release -j $(JOBS)

# The tests of the threaded code (run-time layer, output file, table walk, check, salvage,
# converters, the program in both modes) built and run with ThreadSanitizer; CI runs it after
# `make test`.
tsan: deps
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

# A packager's build: plain CMake Release (no tests), installed into a scratch directory and
# checked, the Debian package made (scripts/install-check); CI runs it after the tests.
# It installs only what the build, the package and lintian need.
install-check:
	./scripts/install-deps install-check
	JOBS=$(JOBS) ./scripts/install-check build/plain

# The Debian package build/plain/merkext_VERSION_ARCH.deb.
package:
	./scripts/install-deps package
	cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
	cmake --build build/plain -j $(JOBS)
	cd build/plain && cpack -G DEB

bench: release
	./bench/run-benchmarks build/release

# The full-screen program in samples/: the file dialog lists the sample tables, F1 finds
# EXTRACT.HLP, and the .CVT files are written there.
run: release
	cd samples && ../build/release/src/app/merkext

# Converts the sample tables from the command line into build/run/.
convert-samples: release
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

# The layout of every C++ source, as .clang-format says (docs/style.md); CI runs the check.
format: deps
	./scripts/check-format --fix

format-check: deps
	./scripts/check-format
