/*
 * Prepares the standard streams, then returns run_process's status for the arguments.
 */
#include "app/process.h"

int main(int argc, char** argv) {
  corvane::app::prepare_standard_streams();
  return corvane::app::run_process(argc, argv);
}
