# The two commands of the README: `make demo` and `make test`. Both install what is missing.
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Under CI (CI=true, as .ci/run sets it) every build treats warnings as errors.
ifneq ($(filter-out 0 false FALSE no,$(CI)),)
  CMAKE_FLAGS += -DQIFENG_WERROR=ON
endif

.PHONY: all deps build demo test layers format format-check test-release test-asan test-tsan \
        test-package install package translations bench fuzz clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS)

demo: build
	@scripts/demo

# The layer check and the format check, the Release build with every test, then the sanitizer builds:
# AddressSanitizer with UndefinedBehaviorSanitizer over every test that needs no window, and
# ThreadSanitizer over the tests labelled tsan (the threaded parts: clock, player, recorder).
test: layers format-check test-release test-package test-asan test-tsan

layers:
	@scripts/check-layers

# The sources' format (.clang-format, clang-format 14).
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')
format: deps
	@clang-format -i $(FORMAT_FILES)
format-check: deps
	@clang-format --dry-run --Werror $(FORMAT_FILES)

# The sanitizer builds: -O1 with line tables only, which halves their build time and keeps
# file and line in every report.
SAN_FLAGS = -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"

test-release: build
	@cd build && ctest -j $(JOBS) --output-on-failure --timeout 600

test-asan: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQIFENG_GUI=OFF -DQIFENG_BENCH=OFF \
	  -DQIFENG_SANITIZE=address,undefined $(SAN_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -j $(JOBS) --output-on-failure --timeout 900

test-tsan: deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQIFENG_GUI=OFF -DQIFENG_BENCH=OFF \
	  -DQIFENG_SANITIZE=thread $(SAN_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target tsan_tests
	@cd build-tsan && TSAN_OPTIONS=halt_on_error=1 \
	  ctest -j $(JOBS) --output-on-failure --timeout 900 -L tsan

# The programs with their menu entry, icon, manual pages and completion, under PREFIX
# (default /usr/local, or CMAKE_INSTALL_PREFIX given in CMAKE_FLAGS) and DESTDIR.
PREFIX ?=
install: build
	@DESTDIR="$(DESTDIR)" cmake --install build $(if $(PREFIX),--prefix "$(PREFIX)")

# app/gui/qifeng_en.ts brought up to date with the window's tr() texts (lupdate); new texts come
# in unfinished, to be translated there.
translations: build
	@cmake --build build --target translations

# build/qifeng_VERSION_ARCH.deb, for `sudo apt-get install ./build/qifeng_*.deb`.
package: build
	@rm -f build/qifeng_*.deb
	@cd build && cpack --config CPackConfig.cmake >/dev/null
	@ls build/qifeng_*.deb

# The package unpacked into a scratch root: its files, its dependencies, its programs run.
test-package: package
	@scripts/check-package build/qifeng_*.deb

bench: build
	@scripts/bench

fuzz: deps
	@scripts/fuzz

clean:
	rm -rf build build-asan build-tsan build-fuzz
