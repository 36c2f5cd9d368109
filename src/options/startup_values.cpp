#include "options/startup_values.h"

#include <cstdlib>
#include <string>

#include "base/exit.h"
#include "base/join.h"
#include "base/output.h"
#include "base/trace.h"
#include "config/endpoint.h"
#include "i18n/i18n.h"
#include "model/phase.h"
#include "model/status.h"
#include "options/debug_default.h"

namespace korvane::options {
namespace {

bool verboseDefault = false;

std::string english(std::string_view id, const i18n::TemplateData& data) {
  return i18n::initWithLocale("en_US")(id, data);
}

}  // namespace

void initStartupValues() {
  verboseDefault = GetDefaultDebugValue("CF_TRACE");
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
  static const std::string text = english("The expected phase.  Can be one of: ({{.ValuesAllowed}})",
                                          {{"ValuesAllowed", phaseValuesAllowedText()}});
  return text;
}

const std::string& phaseValuesAllowedText() {
  static const std::string text = joinTexts(model::phaseValuesAllowed(), ", ");
  return text;
}

const std::string& statusValuesAllowedText() {
  static const std::string text = joinTexts(model::statusValuesAllowed(), ", ");
  return text;
}

void handleDebugTrace(const MultiCmd& cmd, bool boolDebugFlag) {
  if (boolDebugFlag != getDebugFlagDefault()) {
    cmd.ui->Say(i18n::T("-v/--verbose flag is deprecated; use CF_TRACE environment variable"));
    trace::setOutputFromText(boolDebugFlag ? "true" : "false");
    return;
  }
  const char* env = std::getenv("CF_TRACE");
  trace::setOutputFromText(env ? env : "");
}

Duration newDuration(std::string_view durationAsString) {
  auto parsed = parseDuration(durationAsString);
  if (parsed.err) {
    writeStdout(i18n::T("Error creating new Duration from string ({{.Time}})",
                        {{"Time", std::string(durationAsString)}}));
    exitProcess(1);
  }
  return parsed.value;
}

}  // namespace korvane::options
