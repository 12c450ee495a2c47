/*
 * Runs the command line inside the output check, whose result becomes the exit status.
 */
#include "commands/cli.h"
#include "print.h"

int main(int argc, char** argv) {
  return orbisk_sim::run_with_checked_output([&] { return orbisk_sim::real_main(argc, argv); });
}
