#include "app/entry.h"

#include <string_view>

#include "app/heap.h"

#include "commands/command_table.h"
#include "host/start.h"
#include "options/startup_values.h"
#include "output/exit.h"
#include "shell/multi_cmd.h"

namespace korvane::app {

void entry(int argc, char** argv) {
  // Every command talks to the service; the metadata request and the uninstall message do not.
  if (argc > 2 && std::string_view(argv[2]).starts_with("korvane-")) prepareHeapForTransfers();
  options::initStartupValues();
  // Lives for the whole process and is never destroyed: the worker thread may still use it while the
  // process ends.
  auto* cmd = new shell::MultiCmd(&commands::commandTable);
  host::Start(*cmd, argc, argv);
  output::exitProcess(0);
}

}  // namespace korvane::app
