# The two commands of the README: `make demo` and `make test`. Both install what is missing first.
BUILD      ?= build
TEST_BUILD ?= build-test
TEST_BUILD_WIN ?= build-test-win
DEMO_DIR   ?= demo
WIN_BUILD  ?= build-windows
JOBS       ?= $(shell nproc)
# The test builds: Linux under the sanitizers, Windows cross-built with mingw-w64.
TEST_CONFIG     = -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDTG_SANITIZE=ON -DDTG_WERROR=ON
TEST_CONFIG_WIN = -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	-DCMAKE_BUILD_TYPE=Debug -DDTG_WERROR=ON

.PHONY: deps build demo test test-linux test-windows bench screenshot windows windows-build clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DDTG_BUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	bash scripts/demo.sh $(BUILD) $(DEMO_DIR)

# The Linux tests under AddressSanitizer and UndefinedBehaviorSanitizer, then the Windows tests:
# built with mingw-w64 and run under wine (scripts/windows-tests.sh), and the installer package
# installed, used, upgraded and removed under wine (scripts/installer-tests.sh). One after the
# other.
test: deps
	$(MAKE) --no-print-directory test-linux
	$(MAKE) --no-print-directory test-windows

test-linux: deps
	cmake -S . -B $(TEST_BUILD) $(TEST_CONFIG)
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The installer's tests compare with the Linux console program of the test build.
test-windows: deps
	cmake -S . -B $(TEST_BUILD_WIN) $(TEST_CONFIG_WIN)
	cmake --build $(TEST_BUILD_WIN) -j $(JOBS)
	bash scripts/windows-tests.sh $(TEST_BUILD_WIN) -j $(JOBS)
	cmake -S . -B $(TEST_BUILD) $(TEST_CONFIG)
	cmake --build $(TEST_BUILD) -j $(JOBS) --target dtg-integrate-cli dtg-demo-gen
	bash scripts/installer-tests.sh $(TEST_BUILD_WIN) $(TEST_BUILD)

# The window without a display, rendered into docs/window.png; the Win32 window under wine, into
# docs/window-windows.png; and each window's list of backups, into docs/restore.png and
# docs/restore-windows.png.
screenshot: deps windows-build
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DDTG_BUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target dtg-integrate
	QT_QPA_PLATFORM=offscreen $(BUILD)/dtg-integrate --screenshot docs/window.png
	QT_QPA_PLATFORM=offscreen $(BUILD)/dtg-integrate --screenshot-restore docs/restore.png
	bash scripts/windows-screenshot.sh $(WIN_BUILD) docs/window-windows.png
	bash scripts/windows-screenshot.sh $(WIN_BUILD) docs/restore-windows.png --restore

# The two Windows programs (Release, cross-built with mingw-w64), their zip for the users and the
# installer package for the office PCs.
windows-build: deps
	cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
		-DCMAKE_BUILD_TYPE=Release -DDTG_BUILD_TESTS=OFF -DDTG_BUILD_TOOLS=OFF
	cmake --build $(WIN_BUILD) -j $(JOBS) --target dtg-integrate dtg-integrate-cli

windows: windows-build
	bash scripts/windows-package.sh $(WIN_BUILD) dist/dtg-integrate-win64.zip
	bash scripts/windows-msi.sh $(WIN_BUILD) dist/dtg-integrate-win64.msi

# Integration speed and memory against plain SQL for 10,000 to 1,000,000 location rows;
# BENCH_SIZES="10000000" for the 10,000,000-row site (about half an hour, 30 GB of disk).
bench: deps
	JOBS=$(JOBS) bash scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(TEST_BUILD_WIN) $(WIN_BUILD) dist
