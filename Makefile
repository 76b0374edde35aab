# Thin wrapper around CMake. Every target installs what a fresh Debian machine
# lacks, so `make test` and `make run` work from a clean clone.
BUILD    ?= build
# Qt Charts' CMake files ask for Qt's OpenGL module, which qt6-base-dev only
# recommends: libqt6opengl6-dev is named for that.
SUDO     := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PACKAGES := build-essential cmake ninja-build qt6-base-dev qt6-base-dev-tools \
            qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev zlib1g-dev fonts-dejavu-core
BENCH_PACKAGES := libbenchmark-dev
FUZZ_PACKAGES  := clang libclang-rt-14-dev
SHOT_PACKAGES  := xvfb xauth
FORMAT_PACKAGES := clang-format
# ccache, when the machine has it, makes rebuilds in several checkouts cheap.
LAUNCHER := $(shell command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: all deps build test run screenshots bench fuzz sanitize tsan format clean

all: build

# Installs only what is missing, so a second run costs a dpkg query.
define install
	@missing=$$(for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing: $$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install,$(PACKAGES))

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_WERROR=ON $(LAUNCHER)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2

run: build
	./scripts/run-demo.sh $(BUILD)

# Every window as a PNG under $(BUILD)/screenshots, on a virtual display when there is no real one.
screenshots: build
	$(call install,$(SHOT_PACKAGES))
	./scripts/screenshots.sh $(BUILD)

bench: deps
	$(call install,$(BENCH_PACKAGES))
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVO_BENCH=ON $(LAUNCHER)
	cmake --build $(BUILD)-bench --target kelvo_bench
	./scripts/run-bench.sh $(BUILD)-bench

fuzz: deps
	$(call install,$(FUZZ_PACKAGES))
	CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_FUZZ=ON
	cmake --build $(BUILD)-fuzz --target kelvo_fuzz
	@echo "Run them with: fuzz/run-fuzz.sh $(BUILD)-fuzz 1000000"

# Every test under the address and undefined-behaviour sanitizers, the
# programs the tests start included; any report fails its test.
sanitize: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_SANITIZE=ON $(LAUNCHER)
	cmake --build $(BUILD)-asan
	cd $(BUILD)-asan && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j2

# The tests that run the driver's thread (driver, channels, the simulator's
# links) under the thread sanitizer; scripts/tsan.supp says what it is told to
# overlook inside Qt, and why.
TSAN_TESTS := ^(driver|channels|workbench)_|^sim_test_sim_(canal|tcp_dialer|faults|pty)$$|^e2e_test_serial_link$$
tsan: deps
	cmake -S . -B $(BUILD)-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_TSAN=ON $(LAUNCHER)
	cmake --build $(BUILD)-tsan
	cd $(BUILD)-tsan && QT_QPA_PLATFORM=offscreen \
	  TSAN_OPTIONS=halt_on_error=1:suppressions=$(CURDIR)/scripts/tsan.supp \
	  ctest --output-on-failure -j2 -R '$(TSAN_TESTS)'

# The code's style (.clang-format) applied to every C++ file git knows.
format:
	$(call install,$(FORMAT_PACKAGES))
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-asan $(BUILD)-tsan
