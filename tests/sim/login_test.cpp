// The files of the login: the environment file reads back as it was written.
#include <gtest/gtest.h>

#include "login.h"

namespace korvane::sim {
namespace {

TEST(SimLoginFiles, TheEnvironmentFileReadsBackAsWritten) {
  // The values hold spaces, single and double quotes and a dollar sign, so the round trip fails if
  // the writer's quoting and the parser's unquoting disagree.
  const ShellEnvironment env{"/home/a b/it's", "https://127.0.0.1:8443", "/tmp/ca '1'.pem", "a'b\"c$d", 42};
  const auto vars = parseEnvironmentScript(environmentScript(env));
  // Stops here on a refused script, since the next check dereferences the result.
  ASSERT_TRUE(vars);
  EXPECT_EQ(*vars, (std::map<std::string, std::string>{{"CF_HOME", env.cfHome},
                                                       {"CF_KORVANE_ENDPOINT", env.endpoint},
                                                       {"SSL_CERT_FILE", env.caFile},
                                                       {"KORVANE_SIM_TOKEN", env.token},
                                                       {"KORVANE_SIM_PID", "42"}}));
  // Each script breaks the form in its own way: no quotes, an unclosed quote, no export, no
  // assignment.
  for (const char* other : {"export A=unquoted\n", "export A='open\n", "A='not exported'\n", "rm -rf ~\n"})
    EXPECT_FALSE(parseEnvironmentScript(other)) << other;
}

}  // namespace
}  // namespace korvane::sim
