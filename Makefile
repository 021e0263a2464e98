# The two commands of the README: `make demo` and `make test`. Both install what is missing first.
BUILD      ?= build
TEST_BUILD ?= build-test
DEMO_DIR   ?= demo
JOBS       ?= $(shell nproc)

.PHONY: deps build demo test bench screenshot clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DDTG_BUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	bash scripts/demo.sh $(BUILD) $(DEMO_DIR)

test: deps
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDTG_SANITIZE=ON -DDTG_WERROR=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The window without a display, rendered into docs/window.png.
screenshot: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DDTG_BUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target dtg-integrate
	QT_QPA_PLATFORM=offscreen $(BUILD)/dtg-integrate --screenshot docs/window.png

# Integration speed and memory against plain SQL for 10,000 to 1,000,000 location rows.
bench: deps
	JOBS=$(JOBS) bash scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
