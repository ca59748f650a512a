# The README's commands. `make` builds; `make run` and `make test` also install
# what a fresh Debian 12 machine lacks.
BUILD ?= build
JOBS  ?= $(shell nproc)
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

test: deps build
	$(NO_CLOCK_SETTING) ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Installs clock-dos and clock-win under $(PREFIX); DESTDIR stages the tree elsewhere.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package of both clocks, clock_<version>_<arch>.deb in $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
