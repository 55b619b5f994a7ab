JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
MAKEFLAGS += --no-print-directory
# Each kind of build is a preset of CMakePresets.json, with a folder of its
# own. Warnings are errors in CI; said either way, so that a folder
# configured one way is configured again when asked the other. Configuring
# an existing folder again only looks at what changed.
WERROR = -DWARNINGS_AS_ERRORS=$(if $(CI),ON,OFF)
configure = cmake --preset $(1) $(WERROR) > /dev/null
BUILD = build
# What a kind of work needs, installed where the machine lacks it.
set_up = sh tools/set_up.sh $(1)

.PHONY: all build test demo clean install

all: build

build:
	@$(call set_up,build)
	$(call configure,default)
	cmake --build --preset default -j $(JOBS)

test: build
	@$(call set_up,test)
	ctest --preset default -j $(JOBS)
	@sh tests/skipped.sh $(BUILD)

demo: build
	sh tests/demo.sh $(BUILD)

.PHONY: test-as-user

# As root: make test again as nobody, in a copy of the tree that it owns.
test-as-user:
	@$(call set_up,build test)
	sh tests/as_a_user.sh

# The programs stripped, as the archives hold them.
install: build
	DESTDIR='$(DESTDIR)' cmake --install $(BUILD) --prefix '$(PREFIX)' --strip

clean:
	rm -rf $(BUILD) build-*

FUZZ_SECONDS ?= 60
SANITIZE_BUILD = build-sanitize
FUZZ_BUILD = build-fuzz

.PHONY: test-sanitize fuzz

test-sanitize:
	@$(call set_up,build test)
	$(call configure,sanitize)
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

fuzz:
	@$(call set_up,build fuzz)
	$(call configure,fuzz)
	cmake --build --preset fuzz -j $(JOBS)
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

WINDOWS_BUILD = build-windows

.PHONY: windows test-windows

windows:
	@$(call set_up,build windows)
	$(call configure,windows)
	cmake --build --preset windows -j $(JOBS)

test-windows: windows build
	@$(call set_up,test)
	sh tests/windows.sh $(BUILD) $(WINDOWS_BUILD) $(JOBS)

.PHONY: dist check-dist

# The release archives in $(BUILD)/dist, and their check: each unpacked and
# its programs run on the sample, the zip tested by unzip, the installed
# programs stripped.
dist: build windows
	@$(call set_up,dist)
	sh dist/make_dist.sh $(BUILD) $(WINDOWS_BUILD)

check-dist: dist
	sh dist/check_dist.sh $(BUILD) $(WINDOWS_BUILD)

.PHONY: deb deb-check

# The Debian package in $(BUILD)/deb (make test makes one of its own in a
# scratch folder, checks its files and round-trips the sample with it), and
# lintian's check of it: no error, and no warning but that a first upload
# closes no bug report.
deb: build
	@$(call set_up,deb)
	rm -rf $(BUILD)/deb
	cpack --config $(BUILD)/CPackConfig.cmake -B $(BUILD)/deb

deb-check: deb
	@$(call set_up,lintian)
	lintian --fail-on none $(BUILD)/deb/*.deb > $(BUILD)/deb/lintian.txt
	@cat $(BUILD)/deb/lintian.txt
	@! grep -E '^[EW]: ' $(BUILD)/deb/lintian.txt | grep -v ' initial-upload-closes-no-bugs ' || \
	  { echo "lintian: an error or a warning above"; exit 1; }

DIFF_REF ?= main
DIFF_SEED ?= 1
DIFF_CASES ?= 4000
DIFF_FIRST ?= 0
BASELINE_BUILD = build-baseline

.PHONY: differential

# The programs of this tree against those of DIFF_REF (built in
# $(BASELINE_BUILD)) on DIFF_CASES generated cases: console, exit status
# and every file of each run's folder, byte for byte. Status 1 when any
# case differs. Not part of make test: it needs a second build.
differential:
	@$(call set_up,build)
	$(call configure,default)
	cmake --build --preset default --target diskcarve diskweave differential_cases -j $(JOBS)
	JOBS=$(JOBS) sh tests/differential/run.sh $(BUILD) $(BASELINE_BUILD) '$(DIFF_REF)' $(DIFF_SEED) $(DIFF_CASES) $(DIFF_FIRST)

BENCH_BUILD = build-bench

.PHONY: bench

# Needs hyperfine, GNU time and bc.
bench:
	@$(call set_up,build bench)
	$(call configure,bench)
	cmake --build --preset bench -j $(JOBS)
	$(BENCH_BUILD)/bin/workloads_test
	sh bench/run.sh $(BENCH_BUILD)
