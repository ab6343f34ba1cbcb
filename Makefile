# Top-level commands: `make run`, `make check`, `make bench`.
BUILD   ?= build
JOBS    ?= $(shell nproc)
GEN      = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build run check bench clean

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: CMakeLists.txt
	@$(GEN) > /dev/null

configure: deps
	@$(GEN) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The engine starts in the user's current directory, whose ".Data" is the
# working database (made when missing).
run: build
	@mkdir -p .Data
	@SHOME=$(CURDIR)/$(BUILD)/shome HOME="$${HOME:-$(CURDIR)}" $(CURDIR)/$(BUILD)/Vorel

check: build
	@cd $(BUILD) && ctest -j $(JOBS) --timeout 600 --output-on-failure

bench: build
	@cmake --build $(BUILD) --target benches -j $(JOBS)
	@for b in $(BUILD)/bench/*; do [ -x "$$b" ] && [ -f "$$b" ] && "$$b"; done; true

clean:
	rm -rf $(BUILD)
