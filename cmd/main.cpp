#include "cmd/run.h"

int main(int argc, char** argv) { return flashet::cmd::RunFlashetCmd(argc, argv); }
