/*
 * Holds the verbose default taken from CF_TRACE and help texts that are built on first use and
 * then kept, and picks the trace output once the flags are parsed. initStartupValues has to run
 * before the default is read, since the plain bool is false until then and has no lock.
 */
#include "options/startup_values.h"

#include <cstdlib>
#include <string>

#include "config/endpoint.h"
#include "environment/environment.h"
#include "i18n/i18n.h"
#include "model/phase.h"
#include "model/status.h"
#include "option_parser/debug_default.h"
#include "output/trace.h"
#include "text/join.h"

namespace korvane::options {
namespace {

bool verboseDefault = false;

std::string english(std::string_view id, const i18n::TemplateData& data) {
  return i18n::initWithLocale("en_US")(id, data);
}

}  // namespace

void initStartupValues() {
  verboseDefault = option_parser::GetDefaultDebugValue("CF_TRACE");
}

bool getDebugFlagDefault() {
  return verboseDefault;
}

const std::string& serviceEndpointHelp() {
  static const std::string text =
      english("override ${{.EndPoint}} with scheme://hostname:port of the {{.Root}} service",
              {{"EndPoint", config::getCfEnvVarName("ENDPOINT")}, {"Root", "korvane"}});
  return text;
}

const std::string& phaseHelp() {
  // The initialiser calls phaseValuesAllowedText, which completes that list first, so either text
  // may be asked for first.
  static const std::string text = english("The expected phase.  Can be one of: ({{.ValuesAllowed}})",
                                          {{"ValuesAllowed", phaseValuesAllowedText()}});
  return text;
}

const std::string& phaseValuesAllowedText() {
  static const std::string text = text::joinTexts(model::phaseValuesAllowed(), ", ");
  return text;
}

const std::string& statusValuesAllowedText() {
  static const std::string text = text::joinTexts(model::statusValuesAllowed(), ", ");
  return text;
}

void handleDebugTrace(ui::UI& ui, bool boolDebugFlag) {
  // With the default off, -v differs and traces to standard output. A CF_TRACE that names a file
  // also leaves the default off, so without -v the name itself reaches the trace.
  if (boolDebugFlag != getDebugFlagDefault()) {
    ui.Say(i18n::T("-v/--verbose flag is deprecated; use CF_TRACE environment variable"));
    output::trace::setOutputFromText(boolDebugFlag ? "true" : "false");
    return;
  }
  output::trace::setOutputFromText(environment::get("CF_TRACE"));
}

}  // namespace korvane::options
