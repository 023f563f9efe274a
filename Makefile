# ZOR HELP: the commands a newcomer needs.
#   make run    build the program and start it on the shipped data
#   make test   build and run every test, then the unit tests under ASan/UBSan
#   make serve  build, then serve the program to web browsers on 127.0.0.1:8487
#               with zorweb, on the build's data folder (SERVE_ARGS adds options)
# Each first makes sure the Debian packages it needs are installed
# (tools/ensure-packages): building needs the compiler, CMake, Ninja, the
# libraries and npm; make deb adds dpkg-dev, make test what the tests use.
# And for the release:
#   make install       install the programs, manual pages and shipped data
#                      under PREFIX (default /usr/local), below DESTDIR if set
#   make site          build the offline site (the program for web browsers, emscripten)
#                      into $(BUILD)/site; make test, install, deb and bench build it too
#   make deb           build the Debian package $(BUILD)/zorhelp_VERSION_ARCH.deb
#   make screenshots   take the pictures of docs/screens again
#   make bench         build in release mode, run the benchmarks, write bench/RESULTS.md
#                      (a few minutes; it makes sure Google Benchmark is installed too)
# And for the reliability tests:
#   make soak          the whole program under 1,200,000 random keys (SOAK_SEEDS x SOAK_KEYS);
#                      ZOR_SOAK_SEED=N make soak replays one seed
#   make fuzz          the libFuzzer targets, FUZZ_SECONDS each (clang)

BUILD        ?= build
SITE_BUILD   ?= $(BUILD)/browser
ASAN_BUILD   ?= build-asan
BENCH_BUILD  ?= build-bench
FUZZ_BUILD   ?= build-fuzz
CMAKE_GEN    := -G Ninja
PREFIX     ?= /usr/local
# A PREFIX given as ~/... (a shell that leaves the tilde alone) is the home.
INSTALL_PREFIX = $(patsubst ~/%,$(HOME)/%,$(patsubst ~,$(HOME),$(PREFIX)))

SERVE_ARGS ?=

# The programs and the data folder: what make run, serve, install and deb
# need. make test builds everything, the tests too.
PROGRAMS := zorhelp zortool zorweb zordata
# What the build folder is configured with besides the generator and type.
CONFIGURE :=
# The packages a target needs beyond the build's, as tools/ensure-packages
# takes them; a target adds its own with `target: NEEDS += ENTRY`.
NEEDS :=
deb: NEEDS += --deb
test test-release test-sanitized soak: NEEDS += --test
bench: NEEDS += /usr/include/benchmark/benchmark.h:libbenchmark-dev chromium
site: NEEDS += emscripten
# The programs know where make install puts the shipped data.
install: CONFIGURE += -DCMAKE_INSTALL_PREFIX="$(INSTALL_PREFIX)"
test test-release soak: CONFIGURE += -DZOR_TESTS=ON

.PHONY: all deps configure build site run serve test test-release test-sanitized install deb screenshots bench soak \
	fuzz clean

all: build

deps:
	@tools/ensure-packages $(NEEDS)

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release $(CONFIGURE) >/dev/null

build: configure
	@cmake --build $(BUILD) --target $(PROGRAMS)

# The program for web browsers, with Debian's emscripten, in a build folder
# of its own; the catalogue compiled by the native zortool. Debian's
# emscripten finds its JavaScript modules only on this NODE_PATH.
# PAGE_PASSWORD_HASH sets the page's config.js (empty: the factory password).
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs
PAGE_PASSWORD_HASH ?=
site: build
	@$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(SITE_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DZOR_BROWSER=ON \
		-DZOR_HOST_ZORTOOL=$(abspath $(BUILD))/zortool -DZOR_HOST_NPM_DIR=$(abspath $(BUILD))/web \
		-DZOR_SITE_DIR=$(abspath $(BUILD))/site \
		-DZOR_PAGE_PASSWORD_HASH='$(value PAGE_PASSWORD_HASH)' >/dev/null
	@$(EMSCRIPTEN_ENV) cmake --build $(SITE_BUILD)

run: build
	@cd $(BUILD)/data && ../zorhelp

serve: build
	@$(BUILD)/zorweb --data $(BUILD)/data $(SERVE_ARGS)

test: test-release test-sanitized

test-release: site
	@cmake --build $(BUILD)
	@ctest --test-dir $(BUILD) --output-on-failure -j 4

test-sanitized: deps
	@cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DZOR_SANITIZE=ON -DZOR_TESTS=ON >/dev/null
	@cmake --build $(ASAN_BUILD) --target zorhelp_tests zordata
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(ASAN_BUILD) --output-on-failure -j 4 -L unit

install: site
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(INSTALL_PREFIX)"

deb: site
	@cd $(BUILD) && cpack -G DEB

screenshots: build
	@env -u ZORHELP_PASSWORD_HASH $(BUILD)/zortool screenshot --data $(BUILD)/data \
		--list docs/screens/screens.list docs/screens >/dev/null

# The offline page's benchmarks run the site make site builds in $(BUILD).
bench: site
	@cmake -S . -B $(BENCH_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DZOR_BENCH=ON -DZOR_TESTS=OFF >/dev/null
	@cmake --build $(BENCH_BUILD) --target zorbench
	@ZOR_SITE_DIR=$(abspath $(BUILD))/site $(BENCH_BUILD)/bench/zorbench

SOAK_SEEDS   ?= 120
SOAK_KEYS    ?= 10000
FUZZ_SECONDS ?= 60

soak: configure
	@cmake --build $(BUILD) --target zorhelp_tests
	@ZOR_SOAK_SEEDS=$(SOAK_SEEDS) ZOR_SOAK_KEYS=$(SOAK_KEYS) $(BUILD)/tests/zorhelp_tests --gtest_filter='Soak.*'

fuzz:
	@FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_SECONDS=$(FUZZ_SECONDS) tests/fuzz/run-fuzzers

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
