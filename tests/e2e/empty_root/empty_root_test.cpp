// The packaged Linux files where cf runs in the slimmest container: a root that holds nothing but the
// file, the host emulator (a static program), a certificate bundle and the /etc files a look-up reads.
// No C library, no libcurl, no loader: each file must announce itself, talk HTTPS to the service and
// create and list deployments there. The root's nsswitch.conf names a module that ends any process
// loading it, so a look-up through the C library's name service switch (of a host, of the user's
// account) shows as a crash; names come from /etc/hosts and the home directory from /etc/passwd.
// Needs root (chroot, and /dev/null made in the root). The arm64 file runs under user-mode emulation (label
// emulated).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "e2e/artefact.h"
#include "e2e/authority.h"
#include "e2e/plugin_host.h"
#include "e2e/sim_process.h"
#include "support/cf_config.h"

namespace korvane::testing {
namespace {

namespace fs = std::filesystem;

// The aborting module (built for the file's machine) in every folder the C library's loader searches.
constexpr const char* kModuleFolders[] = {"lib/x86_64-linux-gnu",
                                          "usr/lib/x86_64-linux-gnu",
                                          "lib/aarch64-linux-gnu",
                                          "usr/lib/aarch64-linux-gnu",
                                          "lib",
                                          "usr/lib"};

constexpr const char* kNsswitch =
    "passwd: abort files\ngroup: abort files\nshadow: abort files\nhosts: abort files\n"
    "networks: abort files\nprotocols: abort files\nservices: abort files\n";

// The name of the service in the root's /etc/hosts, and nowhere else.
constexpr const char* kServiceName = "korvane.rehearsal.test";

#ifdef KORVANE_EMPTY_ROOT_ARM64
constexpr const char* kPluginFile = kLinuxArm64;
#else
constexpr const char* kPluginFile = kLinux64;
#endif

class EmptyRoot {
 public:
  EmptyRoot() {
    for (const char* folder : kModuleFolders) {
      fs::create_directories(fs::path(root()) / folder);
      fs::copy_file(KORVANE_NSS_ABORT_MODULE, fs::path(root()) / folder / "libnss_abort.so.2");
    }
    write("etc/nsswitch.conf", kNsswitch);
    write("etc/hosts", std::string("127.0.0.1 ") + kServiceName + "\n");
    fs::create_directories(fs::path(root()) / "home");
    fs::create_directories(fs::path(root()) / "tmp");
    // The host starts the plug-in with its standard input on /dev/null, as every root has it.
    fs::create_directories(fs::path(root()) / "dev");
    ::mknod((root() + "/dev/null").c_str(), S_IFCHR | 0666, ::makedev(1, 3));
    put(cfhostPath(), "cfhost");
  }
  const std::string& root() const { return dir_.path(); }

  void write(const std::string& as, const std::string& text) const {
    const fs::path path = fs::path(root()) / as;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  void put(const std::string& from, const std::string& as) const {
    fs::copy_file(from, fs::path(root()) / as, fs::copy_options::overwrite_existing);
    fs::permissions(fs::path(root()) / as,
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  }
  // The plug-in file as /korvane, started directly or, for arm64 on another machine, by a runner
  // that hands it to the emulator.
  void putPlugin(const std::string& file) const {
#ifdef KORVANE_EMPTY_ROOT_ARM64
    utsname machine{};
    if (uname(&machine) != 0 || std::string(machine.machine) != "aarch64") {
      put("/usr/bin/qemu-aarch64-static", "qemu-aarch64-static");
      put(file, "korvane-linuxarm64");
      put(KORVANE_ARM64_RUNNER, "korvane");
      return;
    }
#endif
    put(file, "korvane");
  }
  // Logged in as every PluginHost is, with CF_HOME=/home.
  void login() const {
    writeCfConfig(root() + "/home", hostLogin());
  }
  void trust(const std::string& caFile) const {
    write("etc/ssl/certs/ca-certificates.crt", readFile(caFile));
  }

  // argv run inside the root, with only env in its environment besides PATH.
  ChildResult run(std::vector<std::string> argv, const std::vector<std::string>& env) const {
    argv.insert(argv.begin(), {"/usr/sbin/chroot", root()});
    std::vector<std::string> full = {
        "SSL_CERT_FILE=", "SSL_CERT_DIR=", "CF_TRACE=",    "LANG=",         "LC_ALL=",
        "CF_COLOR=false", "https_proxy=",  "HTTPS_PROXY=", "CF_HOME=/home", "HOME=/home"};
    full.insert(full.end(), env.begin(), env.end());
    return runProgram(argv, full);
  }
  // `cf <command...>` with the plug-in of the root against the service at endpoint.
  ChildResult cf(const std::string& endpoint, std::vector<std::string> command,
                 const std::vector<std::string>& env = {}) const {
    command.insert(command.begin(), {"/cfhost", "run", "/korvane"});
    std::vector<std::string> full = {"CF_KORVANE_ENDPOINT=" + endpoint};
    full.insert(full.end(), env.begin(), env.end());
    return run(command, full);
  }

 private:
  TempDir dir_;
};

class EmptyRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "chroot needs root";
    plugin_ = releaseFile(kPluginFile);
    sim_ = releaseFile(kSimLinux64);
    if (plugin_.empty()) GTEST_SKIP() << "KORVANE_DIST names no folder";
  }
  std::string plugin_;
  std::string sim_;
};

std::string portOf(const std::string& endpoint) {
  return endpoint.substr(endpoint.rfind(':') + 1);
}

#ifndef KORVANE_EMPTY_ROOT_ARM64
// The trap is real: a static program that looks a name up through the C library does not survive it.
TEST_F(EmptyRootTest, TheRootsModuleEndsAProgramThatLooksANameUpThroughTheCLibrary) {
  EmptyRoot root;
  root.put(KORVANE_NSS_PROBE, "nss-probe");
  const ChildResult r = root.run({"/nss-probe", kServiceName}, {});
  EXPECT_EQ(r.status, 128 + SIGILL) << r.out << r.err;
}
#endif

TEST_F(EmptyRootTest, ThePluginAnnouncesItselfTalksHttpsCreatesAndLists) {
  EmptyRoot root;
  root.putPlugin(plugin_);
  root.login();
  SimProcess sim({}, sim_);
  root.trust(sim.caFile());

  const ChildResult metadata = root.run({"/cfhost", "metadata", "/korvane"}, {});
  EXPECT_EQ(metadata.status, 0) << metadata.out << metadata.err;
  EXPECT_NE(metadata.out.find("\"Name\": \"korvane-check-status\""), std::string::npos) << metadata.out;

  // The certificate is verified against the root's bundle, found where Debian keeps it.
  const ChildResult info = root.cf(sim.endpoint(), {"korvane-service-info"});
  EXPECT_EQ(info.status, 0) << info.out << info.err;
  EXPECT_EQ(afterFirstLine(info.out), "OK\n\nservice endpoint: " + sim.endpoint() +
                                          "\nserver version: 1.0.0-sim\nUI endpoint: " + sim.pageUrl() +
                                          "\nbackends:\n   local\n");

  const ChildResult created = root.cf(sim.endpoint(), {"korvane-create", "web-v1", "web-v2", "-l", "rooted"});
  EXPECT_EQ(created.status, 0) << created.out << created.err;
  EXPECT_NE(created.out.find("OK\n"), std::string::npos) << created.out;

  const ChildResult list = root.cf(sim.endpoint(), {"korvane-list"});
  EXPECT_EQ(list.status, 0) << list.out << list.err;
  EXPECT_NE(list.out.find("rooted"), std::string::npos) << list.out;

  // Without HOME, the home directory comes from the root's /etc/passwd, not the account look-up.
  root.write("etc/passwd", "root:x:0:0:root:/home:/bin/sh\n");
  const ChildResult noHome = root.cf(sim.endpoint(), {"korvane-list", "-q"}, {"HOME="});
  EXPECT_EQ(noHome.status, 0) << noHome.out << noHome.err;
}

TEST_F(EmptyRootTest, AHostNameIsFoundInEtcHostsWithoutTheNameServiceSwitch) {
  EmptyRoot root;
  root.putPlugin(plugin_);
  root.login();
  Authority authority;
  SimProcess sim(authority.serverFor(kServiceName, std::string("DNS:") + kServiceName), sim_);
  root.trust(authority.caFile());
  const std::string endpoint = std::string("https://") + kServiceName + ":" + portOf(sim.endpoint());
  // The service answers (it takes requests only under the names of loopback, so it refuses this one
  // in its own words): the name was found in /etc/hosts and the certificate issued for it verified.
  const ChildResult info = root.cf(endpoint, {"korvane-service-info"});
  EXPECT_EQ(afterFirstLine(info.out),
            "FAILED\nThe Host header must name this service: 127.0.0.1, localhost or [::1] with its port\n")
      << info.err;

  // A name in neither /etc/hosts nor any DNS (the root has no resolv.conf; the default server on
  // loopback has nothing listening) fails as a look-up, not as a crash.
  const ChildResult unknown =
      root.cf("https://absent.rehearsal.test:" + portOf(sim.endpoint()), {"korvane-service-info"});
  EXPECT_EQ(unknown.status, 1) << unknown.out << unknown.err;
  EXPECT_NE(unknown.out.find("FAILED"), std::string::npos) << unknown.out;
}

#ifndef KORVANE_EMPTY_ROOT_ARM64
// The local service in an empty root of its own (its files under /tmp, which the root shares).
TEST_F(EmptyRootTest, TheLocalServiceServesFromAnEmptyRoot) {
  EmptyRoot root;
  root.put(sim_, "korvane-sim");
  TempDir wrapper;
  wrapper.write("sim-in-root",
                "#!/bin/sh\nexec /usr/bin/unshare --mount /bin/sh -c "
                "'mount --rbind /tmp \"$0/tmp\" && exec /usr/sbin/chroot \"$0\" /korvane-sim \"$@\"' '" +
                    root.root() + "' \"$@\"\n");
  ASSERT_EQ(runProgram({"/bin/chmod", "755", wrapper.file("sim-in-root")}).status, 0);
  SimProcess sim({}, wrapper.file("sim-in-root"));
  PluginHost host(sim);
  host.setPlugin(releaseFile(kLinux64));
  const ChildResult created = host.run({"korvane-create", "web-v1", "web-v2", "-l", "served"});
  EXPECT_EQ(created.status, 0) << created.out << created.err;
  const ChildResult list = host.run({"korvane-list"});
  EXPECT_EQ(list.status, 0) << list.out << list.err;
  EXPECT_NE(list.out.find("served"), std::string::npos) << list.out;
}
#endif

}  // namespace
}  // namespace korvane::testing
