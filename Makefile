# The two commands of the README: `make run` and `make test`. Both install
# what is missing first.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_BENCH ?= build-bench
JOBS       ?= $(shell nproc)
CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_WERROR=ON

.PHONY: deps web build run test test-unit test-asan test-web test-e2e bench clean

deps:
	@scripts/install-deps.sh

web: deps
	@scripts/build-web.sh

build: web
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/kelvarion

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE e2e
	$(MAKE) test-asan
	$(MAKE) test-web
	$(MAKE) test-e2e

# The C++ tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DKV_WERROR=ON -DKV_SANITIZE=ON -DKV_BUILD_APP=OFF
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS) -LE e2e

test-web: web
	cd web && npm test

test-e2e: build
	ctest --test-dir $(BUILD) --output-on-failure -L e2e

bench: web
	cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	@for b in $(BUILD_BENCH)/bench/*_bench; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_BENCH)
