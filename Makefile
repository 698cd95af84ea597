# The two commands of the README, and the pieces they are made of.
.PHONY: all deps build demo test test-release test-asan test-tsan test-windows windows-tests fuzz dll \
        build-fuzz build-asan build-tsan bench install docs-pictures clean

JOBS ?= $(shell nproc)

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

# The plug-in as a host sees it, then the built-in loop through four factory programs.
demo: build
	@bash scripts/demo.sh build/release/tools demo

dll: deps
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS)

# The DLL with its test programs; CTest runs them under Wine in a prefix that the first test run
# makes inside the build folder.
windows-tests: deps
	@cmake --preset windows-tests >/dev/null
	@cmake --build --preset windows-tests -j $(JOBS)

# The Linux release build is the reference the Windows engine output is compared with.
test-windows: windows-tests build
	@ctest --preset windows-tests -j $(JOBS)

# Only the fuzz targets and what they link; the plug-in library itself is not fuzzed.
FUZZ_TARGETS := fuzz_apply_chunk fuzz_manifest_reader fuzz_ini_reader fuzz_url_split
build-fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS) --target $(FUZZ_TARGETS)

fuzz: build-fuzz
	@FUZZ_JOBS=$(JOBS) bash scripts/run-fuzz.sh build/fuzz

build-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)

test-asan: build-asan
	@ctest --preset asan -j $(JOBS)

# The tests labelled "threaded" (several host threads at once, the audio thread beside them)
# under ThreadSanitizer; only what they need is built (one test program, which is why the preset
# precompiles no test headers: making the header would cost more than it saves).
TSAN_TARGETS := TavrenGrind shell_threads_test
build-tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS) --target $(TSAN_TARGETS)

test-tsan: build-tsan
	@ctest --preset tsan -j $(JOBS)

test-release: build
	@ctest --preset release -j $(JOBS)

# Everything (scripts/test-all.sh says in which order, and what runs side by side), with the
# release suite's output last so that its summary closes it. The Wine suite's build compiles and
# links TavrenGrind.dll with the same sources and flags as `make dll` (only its test programs and
# tools are added), so the DLL is built and tested there once.
test: deps
	@bash scripts/test-all.sh $(JOBS)

bench: deps
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)

# PREFIX is where the tools go (PREFIX/bin); the plug-in goes to the folder hosts scan for the
# user's plug-ins, VSTDIR for VST 2.4 hosts and LV2DIR (the bundle TavrenGrind.lv2) for LV2
# hosts. All are installed stripped; DEBUG_INFO=1 keeps the VST 2.4 library's debug information
# in VSTDIR/.debug.
PREFIX ?= $(HOME)/.local
VSTDIR ?= $(HOME)/.vst
LV2DIR ?= $(HOME)/.lv2
DEBUG_INFO ?= 0
install: build
	@bash scripts/install.sh build/release "$(PREFIX)" "$(VSTDIR)" $(DEBUG_INFO) "$(LV2DIR)"

# The README's picture of the editor, drawn by the current build from a render of the demo.
docs-pictures: build
	@./build/release/tools/tavrengrind-render --program 5 --dive-at 10.8 --snapshot docs/editor.png

clean:
	rm -rf build demo
