# Quick start:
#   make run ARGS="/NOGUI /XML report.xml /usr"   installs, builds and runs dromlet
#   make test                                     installs, builds and runs every test
#   make install [DESTDIR=/tmp/stage]             builds and installs the file manager's column
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: all deps build install run test test-release test-asan test-tsan bench clean

all: build

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# The folder-size column goes into the file manager's extension folder
# (pkg-config --variable=extensiondir libnautilus-extension-4), below DESTDIR when given.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

run: build
	./$(BUILD)/bin/dromlet $(ARGS)

test: test-release test-asan test-tsan test-fuzz

test-release: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# AddressSanitizer and UndefinedBehaviorSanitizer over every test.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DKELVANE_SANITIZE=ON -DKELVANE_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# ThreadSanitizer over the engine's tests (label "engine").
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DKELVANE_TSAN=ON -DKELVANE_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -L engine -j $(JOBS)

# The report readers under libFuzzer for a bounded time, seeded with reports
# and a history file the built program writes; then the ncdu export reader,
# seeded with exports of ncdu and of ours (plain and compressed), for a third
# of the time. An input that takes a minute is a hang and fails the run.
NCDU_FUZZ_SECONDS = $(shell echo $$(( $(FUZZ_SECONDS) / 3 )))
test-fuzz: test-release
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_FUZZ=ON -DKELVANE_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target report_fuzzer ncdu_fuzzer
	rm -rf $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/ncdu-corpus $(FUZZ_BUILD)/home && mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/ncdu-corpus
	XDG_DATA_HOME=$(CURDIR)/$(FUZZ_BUILD)/home XDG_CONFIG_HOME=$(CURDIR)/$(FUZZ_BUILD)/home \
	  ./$(BUILD)/bin/dromlet /NOGUI /XML $(FUZZ_BUILD)/corpus/src.xml src /XML $(FUZZ_BUILD)/corpus/tests.xml tests
	XDG_DATA_HOME=$(CURDIR)/$(FUZZ_BUILD)/home XDG_CONFIG_HOME=$(CURDIR)/$(FUZZ_BUILD)/home \
	  ./$(BUILD)/bin/dromlet /NOGUI /NCDU $(FUZZ_BUILD)/ncdu-corpus/ours.ncdu bench
	cp "$(FUZZ_BUILD)/home/Brask Software/Kelvane Professional/scanhistory.xml" $(FUZZ_BUILD)/corpus/
	ncdu --ignore-config -0 -e -o $(FUZZ_BUILD)/ncdu-corpus/cmake.ncdu cmake
	ncdu --ignore-config -0 -o- scripts | zstd -q > $(FUZZ_BUILD)/ncdu-corpus/scripts.ncdu.zst
	ncdu --ignore-config -0 -o- docs | gzip > $(FUZZ_BUILD)/ncdu-corpus/docs.ncdu.gz
	./$(FUZZ_BUILD)/bin/report_fuzzer $(FUZZ_BUILD)/corpus -max_total_time=$$(( $(FUZZ_SECONDS) - $(NCDU_FUZZ_SECONDS) )) -max_len=100000 -timeout=60 -print_final_stats=1
	UBSAN_OPTIONS=suppressions=$(CURDIR)/tests/reports/ubsan-rapidjson.supp \
	  ./$(FUZZ_BUILD)/bin/ncdu_fuzzer $(FUZZ_BUILD)/ncdu-corpus -max_total_time=$(NCDU_FUZZ_SECONDS) -max_len=100000 -timeout=60 -print_final_stats=1

bench: build
	bash bench/run.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
