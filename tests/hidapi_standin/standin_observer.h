#pragma once
// What the hidapi stand-in saw, for tests that load the real transport in their own process
// (they link the stand-in, so both see one copy): the library's start and end, what is still
// held, and the arguments of the last calls.
#include <cstddef>
#include <string>
#include <vector>

namespace flashet::standin {

struct Observations {
  bool started = false;        // between hid_init and hid_exit
  int open_devices = 0;        // handles from hid_open_path not yet closed
  int live_enumerations = 0;   // lists from hid_enumerate not yet freed
  std::vector<std::string> opened_paths;  // every hid_open_path, in order
  int last_read_timeout_ms = 0;
  size_t last_write_length = 0;
};

Observations& Observed();

}  // namespace flashet::standin
