BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=Release $(if $(CI),-DWARNINGS_AS_ERRORS=ON)

.PHONY: all build test demo clean

all: build

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	sh tests/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD)

FUZZ_SECONDS ?= 60
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz

.PHONY: test-sanitize fuzz

test-sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON $(if $(CI),-DWARNINGS_AS_ERRORS=ON)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)

fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON -DBUILD_TESTS=OFF $(if $(CI),-DWARNINGS_AS_ERRORS=ON)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

WINDOWS_BUILD ?= build-windows

.PHONY: windows test-windows

windows:
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF $(if $(CI),-DWARNINGS_AS_ERRORS=ON)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target diskcarve diskweave

test-windows: windows build
	sh tests/windows.sh $(BUILD) $(WINDOWS_BUILD)

.PHONY: bench

bench: build
	@command -v hyperfine >/dev/null 2>&1 && [ -x /usr/bin/time ] && command -v bc >/dev/null 2>&1 || \
	  (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq hyperfine time bc >/dev/null)
	sh bench/run.sh $(BUILD)
