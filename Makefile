# QUARN: set-up, build and test.
#
#   make deps    install the Debian packages that are missing (as root)
#   make build   release build in build/
#   make demo    deps + build + run the bundled example
#   make test    deps + build + the whole test suite, then a sanitizer pass
#   make clean   remove the build directories

SHELL := /bin/bash
.SHELLFLAGS := -eu -o pipefail -c
.NOTPARALLEL:
.PHONY: all deps build demo test test-release test-sanitize test-fuzz clean

JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
FUZZ_DIR  ?= build-fuzz
FUZZ_SECONDS ?= 30
EXAMPLE   ?= examples/colouring.dl

# The compiler, build tools and test library, plus what the ODBC subsystem
# and its tests need.
DEB_PACKAGES := cmake g++ make bison flex libgtest-dev \
                clang libclang-rt-14-dev \
                unixodbc unixodbc-dev odbcinst libsqliteodbc sqlite3 postgresql odbc-postgresql

# The sanitizer pass runs the unit tests and every golden case not marked slow.
SANITIZE_CTEST_ARGS ?= -L 'unit|regress' -LE slow

# Keep the outer make's job server and flags away from the build tool that
# cmake starts; cmake gets its own parallelism.
CMAKE_BUILD := env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL cmake --build

all: build

deps:
	@if ! command -v dpkg >/dev/null 2>&1; then \
	  echo "deps: no dpkg here; make sure these are installed: $(DEB_PACKAGES)"; \
	  exit 0; \
	fi; \
	missing=""; \
	for package in $(DEB_PACKAGES); do \
	  case "$$(dpkg -s "$$package" 2>/dev/null || true)" in \
	    *"Status: install ok installed"*) ;; \
	    *) missing="$$missing $$package" ;; \
	  esac; \
	done; \
	if [ -z "$$missing" ]; then \
	  echo "deps: all required packages are installed"; \
	  exit 0; \
	fi; \
	if [ "$$(id -u)" -ne 0 ]; then \
	  echo "deps: missing Debian packages:$$missing" >&2; \
	  echo "deps: install them as root: apt-get install$$missing" >&2; \
	  exit 1; \
	fi; \
	echo "deps: installing$$missing"; \
	apt-get update; \
	DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing

build:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	$(CMAKE_BUILD) $(BUILD_DIR) --parallel $(JOBS)

demo: deps build
	./$(BUILD_DIR)/quarn $(EXAMPLE)

test: deps build test-release test-sanitize test-fuzz

test-release:
	cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# Debug with -O1: assertions stay on and the instrumented code stays quick.
test-sanitize:
	cmake -S . -B $(ASAN_DIR) -DQU_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
	  '-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g'
	$(CMAKE_BUILD) $(ASAN_DIR) --parallel $(JOBS)
	cd $(ASAN_DIR) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure --no-tests=error -j $(JOBS) $(SANITIZE_CTEST_ARGS)

# Short libFuzzer runs of the scanners and parsers (clang, with the
# sanitizers), each seeded with its bundled seeds; any crash, leak or hang
# fails. The rule language gets half of FUZZ_SECONDS, the three front-ends
# (diagnosis, SQL, planning) share the other half.
FUZZ_TARGETS := parser:rules diagnosis:diagnosis sql:sql planning:planning
test-fuzz:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DQU_FUZZ=ON -DQU_SANITIZE=ON \
	  -DCMAKE_BUILD_TYPE=Debug '-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g'
	$(CMAKE_BUILD) $(FUZZ_DIR) --parallel $(JOBS) --target \
	  $(foreach t,$(FUZZ_TARGETS),quarn_$(firstword $(subst :, ,$(t)))_fuzz)
	for target in $(FUZZ_TARGETS); do \
	  name=$${target%%:*}; inputs=$${target#*:}; \
	  if [ "$$name" = parser ]; then seconds=$$(( $(FUZZ_SECONDS) / 2 )); \
	  else seconds=$$(( ($(FUZZ_SECONDS) + 5) / 6 )); fi; \
	  rm -rf $(FUZZ_DIR)/corpus/$$inputs && mkdir -p $(FUZZ_DIR)/corpus/$$inputs; \
	  echo "fuzz: $$inputs for $$seconds s"; \
	  $(FUZZ_DIR)/tests/fuzz/quarn_$${name}_fuzz -max_total_time=$$seconds -max_len=2048 \
	    -timeout=10 -close_fd_mask=3 -dict=tests/fuzz/$$inputs.dict \
	    $(FUZZ_DIR)/corpus/$$inputs tests/fuzz/seeds/$$inputs; \
	done

clean:
	rm -rf -- $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
