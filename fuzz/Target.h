#pragma once

#include <cstddef>
#include <cstdint>

// What each fuzz target defines and libFuzzer, or the plain driver replay.cpp, calls.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
