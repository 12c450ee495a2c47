#include "commands/cli.h"

int main(int argc, char** argv) { return orbisk_sim::real_main(argc, argv); }
