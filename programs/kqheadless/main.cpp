// kqheadless: runs content without a desktop (virtual clock, scripted input, state report).
#include "headless/headless_runner.h"

int main(int argc, char** argv) { return kq::RunHeadless(argc, argv); }
