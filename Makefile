# The two commands of the README: `make run` and `make test`. Both install
# what is missing first.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_BENCH ?= build-bench
ASAN_LOG   ?= $(BUILD_ASAN)/make-test.log
JOBS       ?= $(shell nproc)
CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_WERROR=ON

.PHONY: deps web build build-e2e run test test-unit test-asan test-web test-e2e bench clean

deps:
	@scripts/install-deps.sh

web: deps
	@scripts/build-web.sh

build: web
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Only what the end-to-end tests run, the program and its test build, and
# the unit tests only this build has (label app).
build-e2e: web
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target kelvarion kelvarion-test-build kv_app_tests

run: build
	$(BUILD)/app/kelvarion

# The unit tests run once, in the sanitizer build (see test-asan), but for
# those only the optimised build has (label app); the optimised build makes
# only the programs the end-to-end tests drive and those unit tests. The
# sanitizer build starts first and at a lower priority: it takes whatever
# processor time the optimised build and the end-to-end cases (which mostly
# wait on the program) leave. Its output follows theirs. A failing phase
# does not keep the others from running; the end result fails with it.
test: deps
	@rm -f $(ASAN_LOG).rc
	@mkdir -p $(dir $(ASAN_LOG))
	@( nice -n 10 $(MAKE) --no-print-directory test-asan > $(ASAN_LOG) 2>&1; \
	   echo $$? > $(ASAN_LOG).rc ) & \
	status=0; \
	$(MAKE) --no-print-directory --keep-going test-web test-e2e || status=1; \
	wait; \
	echo "== the sanitizer build and the unit tests ($(ASAN_LOG))"; \
	cat $(ASAN_LOG); \
	[ "$$(cat $(ASAN_LOG).rc)" = 0 ] || status=1; \
	exit $$status

# The C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DKV_WERROR=ON -DKV_SANITIZE=ON -DKV_BUILD_APP=OFF
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS) -LE e2e

# The C++ tests in the optimised build, as the program is shipped.
test-unit: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE e2e

test-web: web
	cd web && npm test

# The end-to-end cases side by side (each has its own display, home and
# loopback ports), with the unit tests the sanitizer build lacks.
test-e2e: build-e2e
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L '^(e2e|app)$$'

bench: web
	cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	@for b in $(BUILD_BENCH)/bench/*_bench; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_BENCH)
