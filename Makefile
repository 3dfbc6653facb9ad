# Two entry points: `make run` and `make test`. Everything else is for developers.
JOBS ?= $(shell nproc)
BUILD := build

.PHONY: run test deps release debug asan asan-test bench clean

deps:
	@./scripts/setup-deps

$(BUILD)/release/CMakeCache.txt:
	cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release

$(BUILD)/debug/CMakeCache.txt:
	cmake -S . -B $(BUILD)/debug -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(BUILD)/asan/CMakeCache.txt:
	cmake -S . -B $(BUILD)/asan -DCMAKE_BUILD_TYPE=Debug -DQORM_SANITIZE=ON

release: deps $(BUILD)/release/CMakeCache.txt
	cmake --build $(BUILD)/release -j $(JOBS)

debug: deps $(BUILD)/debug/CMakeCache.txt
	cmake --build $(BUILD)/debug -j $(JOBS)

asan: deps $(BUILD)/asan/CMakeCache.txt
	cmake --build $(BUILD)/asan -j $(JOBS)

run: release
	./$(BUILD)/release/qorm $(ARGS)

# Tests run against an optimised build with assertions and debug info.
test: debug
	cd $(BUILD)/debug && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ctest --output-on-failure -j $(JOBS)

asan-test: asan
	cd $(BUILD)/asan && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

bench: release
	./$(BUILD)/release/qorm-bench $(CASES)

clean:
	rm -rf $(BUILD)
