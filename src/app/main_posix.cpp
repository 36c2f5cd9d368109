/*
 * Passes the argument count and vector on to the entry unchanged.
 */
#include "app/entry.h"

int main(int argc, char** argv) {
  korvane::app::entry(argc, argv);
}
