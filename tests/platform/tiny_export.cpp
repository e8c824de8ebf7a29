// A shared library with one known export, for the loader tests.
extern "C" __attribute__((visibility("default"))) int FlashetTestAnswer() { return 42; }
