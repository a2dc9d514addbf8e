# Quillaby: make run (install, build, play) and make test (install, build, test).
PACKAGES := cmake make g++ pkg-config libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev fonts-dejavu-core \
  libsdl2-mixer-dev libbox2d-dev libsqlite3-dev libtomlplusplus-dev libcli11-dev libimgui-dev \
  libgtest-dev libbenchmark-dev clang-format clang-tidy xvfb xauth xdotool imagemagick sqlite3 \
  libboost-dev libcpp-httplib-dev nlohmann-json3-dev libpqxx-dev postgresql libssl-dev ninja-build
# The fuzz targets alone need clang and its libFuzzer runtime.
FUZZ_PACKAGES := clang libclang-rt-14-dev
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# A new build folder uses Ninja where it is installed: it compiles a target's files while the
# libraries they link are still being made, where Make's generator waits (a change to an engine
# header is rebuilt sooner). A folder keeps the generator it was made with.
generator = $(if $(wildcard $(1)/CMakeCache.txt),,$(if $(shell command -v ninja 2>/dev/null),-G Ninja))

# The browser build (make web): Debian's emscripten and Chromium for its test, the libraries from
# their release sources in WEB_SOURCES (see README.md), built once into a cache outside the clone.
WEB_PACKAGES := emscripten chromium fonttools brotli zopfli
# Relative to this folder (the tarballs' names, versions and checksums: web/SOURCES.sha256).
WEB_SOURCES ?= ../shared/third_party/web
WEB_BUILD ?= build-web
WEB_PORT ?= 8016

.PHONY: deps build run test sanitize clean format format-check tidy web-deps web web-serve web-test web-bench \
  replay-record soak window-smoke fuzz build-asan-program server

deps web-deps: PKGS = $(PACKAGES)
web-deps: PKGS = $(PACKAGES) $(WEB_PACKAGES)
deps web-deps:
	@missing=$$(for p in $(PKGS); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -z "$$missing" ]; then exit 0; fi; \
	if [ "$$(id -u)" = 0 ]; then SUDO=; elif command -v sudo >/dev/null 2>&1; then SUDO=sudo; \
	else echo "missing packages; install them with: apt-get install $$missing" >&2; exit 1; fi; \
	$$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing

build:
	cmake -S . -B $(BUILD) $(call generator,$(BUILD)) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: deps build
	./$(BUILD)/quillaby

test: deps build
	cd $(BUILD) && SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy ctest --output-on-failure -j $(JOBS)

# The leaderboard server on 127.0.0.1:8017, its SQLite store in $$XDG_DATA_HOME/quillaby-server.
server: deps
	cmake -S . -B $(BUILD) $(call generator,$(BUILD)) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target quillaby-server
	./$(BUILD)/quillaby-server

sanitize: deps
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DQUILLABY_SANITIZE=ON -DQUILLABY_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug"

# Records the committed replay again: needed after a deliberate change of play (rules, steering, the
# autopilot or the shipped config), which the replay test then reports.
replay-record: build
	d=$$(mktemp -d); SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy ./$(BUILD)/quillaby --headless --autoplay \
	  --runs 8 --seed 1180 --data-dir $$d --record tests/replay/autoplay-8-runs.rec > /dev/null 2>&1; r=$$?; \
	  rm -rf $$d; exit $$r

# Time-boxed stress runs (seconds), small by default for CI; longer runs are for a workstation.
SOAK_SECONDS ?= 600
SMOKE_SECONDS ?= 60
FUZZ_SECONDS ?= 60
ASAN_FLAGS := -DQUILLABY_SANITIZE=ON -DQUILLABY_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug

build-asan-program: deps
	cmake -S . -B build-asan $(ASAN_FLAGS)
	cmake --build build-asan -j $(JOBS) --target quillaby

# Autopilot runs under the address and undefined-behaviour sanitizers until SOAK_SECONDS are up.
soak: build-asan-program
	SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy bash tests/cli/soak.sh build-asan/quillaby $(SOAK_SECONDS)

# The sanitized program in a window under Xvfb, autopilot plus random mouse and keys.
window-smoke: build-asan-program
	bash tests/cli/window_smoke.sh build-asan/quillaby $(SMOKE_SECONDS)

# libFuzzer on the config loader, on opening damaged stores and on the leaderboard server's request
# handling, FUZZ_SECONDS each, from the corpus in tests/fuzz/corpus (new finds stay in build-fuzz;
# crashes are written there as crash-*).
fuzz:
	$(MAKE) deps PACKAGES="$(PACKAGES) $(FUZZ_PACKAGES)"
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQUILLABY_FUZZ=ON -DQUILLABY_TESTS=OFF \
	  -DQUILLABY_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j $(JOBS) --target fuzz_config fuzz_store fuzz_server fuzz_recording
	for t in config store server recording; do mkdir -p build-fuzz/corpus-$$t build-fuzz/findings-$$t && \
	  ./build-fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -artifact_prefix=build-fuzz/findings-$$t/ build-fuzz/corpus-$$t tests/fuzz/corpus/$$t || exit 1; done

format:
	git ls-files 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp' | xargs clang-format -i

# Fails, naming the files, when any tracked source differs from .clang-format.
format-check:
	@bad=$$(git ls-files 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp' | \
	  while read f; do clang-format --dry-run -Werror "$$f" >/dev/null 2>&1 || echo "$$f"; done); \
	if [ -n "$$bad" ]; then echo "not formatted (run make format):" $$bad >&2; exit 1; fi

web: web-deps
	QUILLABY_WEB_SOURCES=$(WEB_SOURCES) JOBS=$(JOBS) web/build-page.sh $(WEB_BUILD)

# A quick look on this machine: http://127.0.0.1:$(WEB_PORT)/ (the folder a web host is given).
web-serve: web
	python3 web/serve.py $(WEB_BUILD)/site $(WEB_PORT)

# The page in headless Chromium: loading on slow networks, offline, updates, two tabs, a storage
# that fails, the frame rate, and play: a drag, a best kept over a reload, screenshots not blank.
web-test: web build
	@command -v npm >/dev/null 2>&1 || $(MAKE) deps PKGS=npm
	web/test/run.sh $(WEB_BUILD) $(BUILD)/quillaby-server

# The same run with the page's timings held as targets (the menu within 6.5 s on Slow 4G and 1.5 s on
# 4G, the bar painted within 500 ms, 55 frames a second at pixel ratio 3): a benchmark for a quiet
# machine. make web-test reports these figures without failing on them.
web-bench: web build
	@command -v npm >/dev/null 2>&1 || $(MAKE) deps PKGS=npm
	QB_TIMINGS=check web/test/run.sh $(WEB_BUILD) $(BUILD)/quillaby-server

# Fails, naming file, line and check, on any finding of .clang-tidy over src, tests and bench.
# clang cannot read GCC's precompiled headers: it checks the compile database without them.
tidy: build
	mkdir -p $(BUILD)/tidy && sed -E 's| -Winvalid-pch -include [^ ]*/cmake_pch\.hxx||' \
	  $(BUILD)/compile_commands.json > $(BUILD)/tidy/compile_commands.json
	run-clang-tidy -p $(BUILD)/tidy -j $(JOBS) -quiet '/(src|tests|bench)/' >$(BUILD)/tidy.log 2>&1 || \
	  { grep -E 'warning:|error:' $(BUILD)/tidy.log | sort -u >&2; exit 1; }

clean:
	rm -rf build build-asan build-fuzz $(WEB_BUILD)
