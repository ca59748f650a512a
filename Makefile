# The README's commands. `make` builds; `make run` and `make test` also install
# what a fresh Debian 12 machine lacks.
BUILD ?= build
JOBS  ?= $(shell nproc)
# Many tests wait on X servers, terminals and timers more than they compute.
TEST_JOBS ?= $(shell echo $$(( 2 * $$(nproc) )))
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
PREFIX ?= /usr/local

.PHONY: all build deps run run-dos run-win test install package clean

all: build

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

deps:
	bash scripts/deps.sh

# The window clock where a desktop is reachable; in a bare terminal the DOS
# clock, which draws there.
run: deps build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then ./$(BUILD)/win/clock; else ./$(BUILD)/dos/clock; fi

run-dos: deps build
	./$(BUILD)/dos/clock

run-win: deps build
	./$(BUILD)/win/clock

# The tests run without the right to set the clock, so that no test, by
# mistake, can change the machine's time.
NO_CLOCK_SETTING := $(shell setpriv --bounding-set=-sys_time true 2>/dev/null && echo setpriv --bounding-set=-sys_time --inh-caps=-sys_time)

# At the end it names the tests left out for want of a tool, and those that
# skipped; under CI=true either fails.
test: deps build
	$(NO_CLOCK_SETTING) bash scripts/run-tests.sh $(BUILD) -j $(TEST_JOBS)

# Installs clock-dos and clock-win under $(PREFIX); DESTDIR stages the tree
# elsewhere. It builds what it installs (the programs, their manual pages and
# icons), not the tests.
install:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target clock_installed
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package of both clocks, clock_<version>_<arch>.deb in $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
