// FlashetLibCore.so is the core, the HEX image and the platform layer linked whole (see
// lib/CMakeLists.txt); this file only gives the library a source of its own.
