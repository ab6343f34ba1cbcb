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

run: build
	@SHOME=$(CURDIR)/$(BUILD)/shome $(BUILD)/Vorel

check: build
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure

bench: build
	@cmake --build $(BUILD) --target benches -j $(JOBS)
	@for b in $(BUILD)/bench/*; do [ -x "$$b" ] && [ -f "$$b" ] && "$$b"; done; true

clean:
	rm -rf $(BUILD)
