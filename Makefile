# DuvraEdit: `make run` builds and starts the program, `make test` builds and runs every test.
# Both install whatever Debian packages are missing first.

JOBS      ?= $(shell nproc)
BUILD     ?= build
CMAKE_GEN := -G Ninja
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build run test asan tsan bench fuzz format clean

all: build

deps:
	@bash scripts/deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display found. DuvraEdit is a windowed program; to run it without a screen use:"; \
	  echo "  xvfb-run -a $(BUILD)/DuvraEdit_artefacts/RelWithDebInfo/DuvraEdit"; \
	  exit 1; \
	fi
	$(BUILD)/DuvraEdit_artefacts/RelWithDebInfo/DuvraEdit

# Runs ctest under a virtual display when there is no real one: the GUI tests open windows.
define run_ctest
	cd $(1) && if [ -z "$$DISPLAY" ]; then xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j $(JOBS) $(2); \
	  else ctest --output-on-failure -j $(JOBS) $(2); fi
endef

test: build
	$(call run_ctest,$(BUILD),)

asan: deps
	cmake -S . -B build-asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DDUVRA_SANITIZE=address,undefined
	cmake --build build-asan -j $(JOBS)
	export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1; $(call run_ctest,build-asan,)

tsan: deps
	cmake -S . -B build-tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DDUVRA_SANITIZE=thread
	cmake --build build-tsan -j $(JOBS)
	export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp; \
	  $(call run_ctest,build-tsan,-L "unit|integration")

bench: deps
	cmake -S . -B build-bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DDUVRA_TESTS=OFF -DDUVRA_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@failed=""; for b in build-bench/bench/*; do \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then "$$b" --benchmark_counters_tabular=true || failed="$$failed $${b##*/}"; fi; \
	done; \
	if [ -n "$$failed" ]; then echo "benchmark programs that failed:$$failed"; exit 1; fi

fuzz: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUVRA_TESTS=OFF -DDUVRA_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)
	@set -e; for f in build-fuzz/fuzz/fuzz_*; do \
	  [ -f "$$f" ] && [ -x "$$f" ] || continue; name=$${f##*/}; \
	  corpus=build-fuzz/fuzz/corpus/$$name; seeds=build-fuzz/fuzz/seeds/$$name; mkdir -p "$$corpus"; \
	  echo "== $$f ($(FUZZ_SECONDS) s)"; \
	  "$$f" -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 -detect_leaks=0 "$$corpus" \
	    $$([ -d "$$seeds" ] && echo "$$seeds"); done

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz
