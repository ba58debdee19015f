# The two commands of the README: `make run` (the viewer) and `make test`. Both install
# the Debian packages that are missing, configure and build.
BUILD ?= build
CMAKE_FLAGS ?=
CTEST_FLAGS ?=
JOBS ?= $(shell nproc)

BENCH_BUILD ?= build-bench
BENCH_ARGS ?=
FUZZ_TARGET ?= load
FUZZ_SECONDS ?= 60
MUTANTS_ARGS ?=

# The Windows build (a second CMake tree with the cross toolchain) and its suites under
# Wine, which `make test` runs after the Linux suite; WINDOWS=0 leaves them out. Of
# CMAKE_FLAGS only warnings as errors reach it: MinGW has no sanitizers and no memcheck.
WINDOWS ?= 1
WINDOWS_BUILD ?= build-windows/build
WINDOWS_CMAKE_FLAGS ?= $(filter -DAQ_WERROR=%,$(CMAKE_FLAGS))

.PHONY: all deps windows-deps configure build run test bench bench-profile bench-startup bench-thumbnail \
	bench-plugins bench-viewer format format-check clean fuzz fuzz-ci memcheck mutants windows-toolchain \
	windows windows-test windows-installer

all: build

deps:
	scripts/install-deps.sh

# The cross compiler and Wine, before the Linux build is configured, so that a first
# `make test` builds and runs what a second one does. Status 77: Wine cannot be installed
# here, and the Windows suites are skipped (scripts/windows-build.sh says so).
windows-deps: deps
	scripts/install-windows-deps.sh || [ $$? -eq 77 ]

# JOBS reaches the configure too: it builds libpng with its SSE2 filters the first time.
configure: deps
	JOBS=$(JOBS) cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Starts the viewer on the desktop (DISPLAY); its exit code is the viewer's.
run: build
	$(BUILD)/aqview

test: $(if $(filter-out 0,$(WINDOWS)),windows-deps) build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS)
ifneq ($(WINDOWS),0)
	$(MAKE) windows-test
endif

# The Windows suites alone (the Linux build must be there: the smoke test runs its qgf).
windows-test: deps
	JOBS=$(JOBS) WINDOWS_BUILD=$(WINDOWS_BUILD) WINDOWS_CMAKE_FLAGS="$(WINDOWS_CMAKE_FLAGS)" \
	    scripts/windows-build.sh test $(BUILD)

# aqview.exe and qgf.exe, the 32-bit Windows programs, and the codec DLLs (32-bit and
# 64-bit, in build-windows/build64/), in $(WINDOWS_BUILD)/.
windows: deps
	JOBS=$(JOBS) WINDOWS_BUILD=$(WINDOWS_BUILD) WINDOWS_CMAKE_FLAGS="$(WINDOWS_CMAKE_FLAGS)" \
	    scripts/windows-build.sh program

# The Windows installer (NSIS), build-windows/build/AmberQuillView-VERSION-setup.exe.
windows-installer: deps
	JOBS=$(JOBS) WINDOWS_BUILD=$(WINDOWS_BUILD) WINDOWS_CMAKE_FLAGS="$(WINDOWS_CMAKE_FLAGS)" \
	    scripts/windows-build.sh installer

# The benchmarks, never run by the tests: installs the programs they compare with, builds
# into $(BENCH_BUILD) and prints the tables (bench/run_bench.py; BENCH_ARGS="--parts
# decode,write" runs some parts only).
bench:
	scripts/install-bench-deps.sh
	JOBS=$(JOBS) cmake -S . -B $(BENCH_BUILD) $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	/usr/bin/python3 -B bench/run_bench.py $(BENCH_BUILD) $(BENCH_ARGS)

# Where qgf bmp spends its time on the 4000 x 3000 image (perf, bench/profile_qgf.py;
# BENCH_ARGS="--image photo" for another).
bench-profile:
	scripts/install-bench-deps.sh linux-perf
	JOBS=$(JOBS) cmake -S . -B $(BENCH_BUILD) $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target qgf make_images
	/usr/bin/python3 -B bench/profile_qgf.py $(BENCH_BUILD) $(BENCH_ARGS)

# One fuzz target for a while: make fuzz FUZZ_TARGET=load|save|decode FUZZ_SECONDS=60
fuzz:
	JOBS=$(JOBS) scripts/fuzz.sh $(FUZZ_TARGET) $(FUZZ_SECONDS)

# Each target for FUZZ_SECONDS, as CI runs them.
fuzz-ci:
	JOBS=$(JOBS) scripts/fuzz.sh load $(FUZZ_SECONDS)
	JOBS=$(JOBS) scripts/fuzz.sh save $(FUZZ_SECONDS)
	JOBS=$(JOBS) scripts/fuzz.sh decode $(FUZZ_SECONDS)

# The whole suite under valgrind's memcheck (scripts/memcheck.sh), in its own build
# directory; CMAKE_FLAGS add to its settings. A test without a time limit of its own
# gets ten minutes there, so that a hang ends the run.
memcheck:
	$(MAKE) test WINDOWS=0 BUILD=build-memcheck CTEST_FLAGS="--timeout 600 $(CTEST_FLAGS)" \
	    CMAKE_FLAGS="-DAQ_MEMCHECK=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)"

# The mutation check (scripts/run_mutants.py): each deliberate fault of tests/mutants/faults.py
# in turn, in a copy of the tree built in build-mutants/, against the suite; prints the table,
# writes it to tests/mutants/results.md and fails when a fault survived. MUTANTS_ARGS="--only
# queue-,names-" runs some of them (without rewriting the record: add --record FILE).
mutants: deps
	/usr/bin/python3 -B scripts/run_mutants.py --jobs $(JOBS) \
	    $(if $(MUTANTS_ARGS),$(MUTANTS_ARGS),--record tests/mutants/results.md)

# The viewer's start-up against a plain Qt window, in an X server of its own
# (bench/startup/startup_bench.py; BENCH_ARGS="--runs 50" for more rounds).
bench-startup:
	scripts/install-deps.sh
	JOBS=$(JOBS) cmake -S . -B $(BENCH_BUILD) $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target first_frame_viewer first_frame_menu first_frame_plain
	/usr/bin/python3 bench/startup/startup_bench.py $(BENCH_BUILD) $(BENCH_ARGS)

# The 32-bit Windows cross toolchain, its libraries and Wine, into build-windows/
# (scripts/windows-toolchain.sh); exit status 77 when Wine cannot be installed here.
windows-toolchain: deps
	JOBS=$(JOBS) scripts/windows-toolchain.sh

# The viewer against feh and nsxiv on the same photo, in an X server of its own: key to
# frame, memory, a resize step, black during a corner drag, the difference to Lanczos
# (bench/viewer/viewer_bench.py; BENCH_ARGS="--baseline DIR" adds the aqview of another build
# in the same rounds). The probe that watches the screen is a project of its own.
bench-viewer:
	scripts/install-bench-viewer-deps.sh
	JOBS=$(JOBS) cmake -S . -B $(BENCH_BUILD) $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target aqview qgf make_images
	cmake -S bench/viewer -B $(BENCH_BUILD)/viewer-probe $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD)/viewer-probe -j $(JOBS)
	/usr/bin/python3 bench/viewer/viewer_bench.py $(BENCH_BUILD) $(BENCH_ARGS)

# The inflater's rows side by side in one run (bench/README.md): qgf against the fair
# floors of zlib and of ISA-L, against the same qgf with zlib and against the other
# converters; -j N on files of mixed kinds; the viewer against feh, nsxiv and the same
# viewer with zlib. Two builds of the same code: $(BENCH_BUILD) (ISA-L where the machine
# has it) and $(BENCH_BUILD)-zlib (-DAQ_PNG_ISAL=OFF).
.PHONY: bench-inflate
bench-inflate:
	scripts/install-bench-deps.sh
	scripts/install-bench-viewer-deps.sh
	JOBS=$(JOBS) cmake -S . -B $(BENCH_BUILD) $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target aqview qgf make_images fair_floor inflate_only busy_loop
	JOBS=$(JOBS) cmake -S . -B $(BENCH_BUILD)-zlib $(CMAKE_FLAGS) -DAQ_PNG_ISAL=OFF
	cmake --build $(BENCH_BUILD)-zlib -j $(JOBS) --target aqview qgf
	cmake -S bench/viewer -B $(BENCH_BUILD)/viewer-probe $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD)/viewer-probe -j $(JOBS)
	/usr/bin/python3 -B bench/run_bench.py $(BENCH_BUILD) --parts convert,batch \
	    --zlib-build $(BENCH_BUILD)-zlib $(BENCH_ARGS)
	/usr/bin/python3 bench/viewer/viewer_bench.py $(BENCH_BUILD) \
	    --baseline $(BENCH_BUILD)-zlib --baseline-name "aqview with zlib"

# A thumbnail of a 4000x3000 QGF through gdk-pixbuf against the same PNG through
# gdk-pixbuf's own loader, by the installed thumbnailer entry
# (bench/thumbnail/thumbnail_bench.py; BENCH_ARGS="--runs 51" for more rounds).
bench-thumbnail:
	scripts/install-deps.sh
	JOBS=$(JOBS) cmake -S . -B $(BENCH_BUILD) $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	/usr/bin/python3 bench/thumbnail/thumbnail_bench.py $(BENCH_BUILD) $(BENCH_ARGS)

# Hostile files (bombs, a sparse 3 GiB file, /dev/zero, an endless pipe) through the
# plug-ins, read by the thumbnailer and by gdk-pixbuf and Qt programs: time, peak memory and
# outcome (bench/plugins/hostile_bench.py; BENCH_ARGS="--baseline DIR" adds the plug-ins of
# another build tree as the before).
bench-plugins:
	scripts/install-deps.sh
	JOBS=$(JOBS) cmake -S . -B $(BENCH_BUILD) $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target pixbufloader-qgf qgf_qt_plugin plugin_host \
	    plugin_test_file_types peak_rss
	/usr/bin/python3 -B bench/plugins/hostile_bench.py $(BENCH_BUILD) $(BENCH_ARGS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# The Debian packages (packaging/build-deb.sh): the build dependencies of debian/control,
# dpkg-buildpackage in a copy of the tree, lintian on the .changes; the packages land in
# $(DEB_BUILD)/.
DEB_BUILD ?= build-deb
.PHONY: deb deb-check
deb:
	JOBS=$(JOBS) packaging/build-deb.sh $(DEB_BUILD)

# The packages in a clean Debian 12 (packaging/check-deb.sh): piuparts installs, removes
# and purges them; then, installed, qgf converts, the thumbnailer makes QGF thumbnails (also
# in GNOME's sandbox), a plain Qt program reads QGF and gio knows the type. Needs root.
deb-check: deb
	packaging/check-deb.sh $(DEB_BUILD)

clean:
	rm -rf build build-*
