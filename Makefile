BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
MAKEFLAGS += --no-print-directory
# Warnings are errors in CI; said either way, so that a folder configured
# one way is configured again when asked the other.
WERROR = -DWARNINGS_AS_ERRORS=$(if $(CI),ON,OFF)

# $(call configure,FOLDER,FLAGS): configures the folder when it is new or
# was configured with other flags.
configure = @flags='$(2)'; \
  if [ ! -f $(1)/CMakeCache.txt ] || [ "$$(cat $(1)/.configured-with 2>/dev/null)" != "$$flags" ]; then \
    cmake -S . -B $(1) $$flags && printf '%s' "$$flags" > $(1)/.configured-with; \
  fi

.PHONY: all build test demo clean install

all: build

build:
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release $(WERROR))
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	sh tests/demo.sh $(BUILD)

install: build
	DESTDIR='$(DESTDIR)' cmake --install $(BUILD) --prefix '$(PREFIX)'

clean:
	rm -rf $(BUILD) build-*

FUZZ_SECONDS ?= 60
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz

.PHONY: test-sanitize fuzz

test-sanitize:
	$(call configure,$(SANITIZE_BUILD),-DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON $(WERROR))
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)

fuzz:
	$(call configure,$(FUZZ_BUILD),-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON -DBUILD_TESTS=OFF $(WERROR))
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

WINDOWS_BUILD ?= build-windows

.PHONY: windows test-windows

windows:
	$(call configure,$(WINDOWS_BUILD),-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF $(WERROR))
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target diskcarve diskweave

test-windows: windows build
	sh tests/windows.sh $(BUILD) $(WINDOWS_BUILD) $(JOBS)

.PHONY: dist check-dist

# The release archives in $(BUILD)/dist, and their check: each unpacked and
# its programs run on the sample.
dist: build windows
	cmake --build $(BUILD) --target make_zip
	sh dist/make_dist.sh $(BUILD) $(WINDOWS_BUILD)

check-dist: dist
	sh dist/check_dist.sh $(BUILD) $(WINDOWS_BUILD)

BENCH_BUILD ?= build-bench

.PHONY: bench

# Needs hyperfine, GNU time and bc (see the README's set-up line).
bench:
	@for tool in hyperfine /usr/bin/time bc; do \
	  command -v $$tool >/dev/null 2>&1 || { echo "make bench needs $$tool: apt-get install hyperfine time bc"; exit 1; }; \
	done
	$(call configure,$(BENCH_BUILD),-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DBUILD_BENCH=ON $(WERROR))
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	$(BENCH_BUILD)/bin/workloads_test
	sh bench/run.sh $(BENCH_BUILD)
