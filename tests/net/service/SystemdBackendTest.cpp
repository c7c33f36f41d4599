/*
 * Tests the same service classes on the systemd backend, which talks over D-Bus to a fake manager
 * script on a private bus. SetUp starts the bus, then the fake, then sets the environment and
 * drops the current backend, so that the next use picks systemd and finds the private bus. The
 * fake logs the calls that change something, and the tests compare that log as well as the
 * results. The last test uses no fixture and lists the services of the machine it runs on, if that
 * runs systemd.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../common/TempFolder.h"
#include "../../platform/SpawnedChild.h"
#include "net/service/VMServiceController.h"
#include "platform/Process.h"
#include "platform/Win32Error.h"

namespace {

using Child = hxtest::SpawnedChild;

// A private bus (a Unix socket in a temporary folder) with the fake manager on it.
class SystemdFixture : public ::testing::Test {
 protected:
  // The order matters: the fake needs the bus address, and the backend must be picked after the
  // variables are set. Each Line call waits for the child's first output, so SetUp goes on only
  // once the bus has printed its address and the fake has said "ready".
  void SetUp() override {
    std::string socket = "unix:path=" + m_folder.File("bus");
    m_bus = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork",
                                                              "--print-address", "--address=" + socket});
    m_address = m_bus->Line();
    ASSERT_FALSE(m_address.empty());
    m_log = m_folder.File("calls.log");
    m_fake = std::make_unique<Child>(std::vector<std::string>{
        "/usr/bin/python3", std::string(HX_SOURCE_DIR) + "/tests/net/service/fake_systemd.py", m_address, m_log});
    ASSERT_EQ(m_fake->Line(), "ready");
    setenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.c_str(), 1);
    setenv("HX_SERVICE_BACKEND", "systemd", 1);
    // A value left from outside, such as "user", would lead the backend to the session bus.
    unsetenv("HX_SERVICE_BUS");
    Reselect();
  }
  void TearDown() override {
    CloseServiceManager();
    hx::SetServiceBackend(nullptr);
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("HX_SERVICE_BACKEND");
    unsetenv("HX_SERVICE_BUS");
  }
  // Setting a null backend drops the current choice, and the next use picks again from the
  // environment. The manager is closed first, as it was opened on the old backend. A changed
  // variable takes effect only after this.
  static void Reselect() {
    CloseServiceManager();
    hx::SetServiceBackend(nullptr);
  }
  // Returns the whole log since SetUp, not just the latest calls; a log file that does not exist
  // reads as empty.
  std::string Calls() {
    std::ifstream in(m_log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string Result(VMServiceController& c) {
    VMString t;
    c.GetResultText(t);
    return t.GetText();
  }

  hxtest::TempFolder m_folder{"hx-sdbus-"};
  // Members are destroyed in reverse order: the fake goes before its bus, and the bus before the
  // folder that holds its socket.
  std::unique_ptr<Child> m_bus, m_fake;
  std::string m_address, m_log;
};

TEST_F(SystemdFixture, ListsStatusAndConfiguration) {
  EXPECT_STREQ(hx::ServiceBackendInUse().Name(), "systemd");
  VMServiceController c;
  ASSERT_TRUE(c.Init(1));
  VMStringList names;
  c.GetServiceNames(names);
  std::vector<std::string> got;
  for (const VMString& n : names) got.emplace_back(n.GetText());
  // Loaded units and installed unit files; no template.
  EXPECT_EQ(got, (std::vector<std::string>{"Database", "Idle Service", "Locked Down", "Web Server"}));
  // Key names come back without the ".service" ending, while a lookup accepts them with it or
  // without it.
  EXPECT_STREQ(LookupKeyName("Web Server").GetText(), "web");
  EXPECT_STREQ(LookupDisplayName("web.service").GetText(), "Web Server");

  ASSERT_TRUE(c.Select("Database"));
  ASSERT_TRUE(c.Execute(6));
  EXPECT_EQ(Result(c),
            "Service Status:\r\n\r\nService Type:\tSERVICE_WIN32_OWN_PROCESS\r\nCurrent State:\tSERVICE_RUNNING"
            "\r\nControls Accepted:\tSERVICE_ACCEPT_STOP\r\nWin32 Exit Code:\t0\r\nSpecific Exit Code:\t0"
            "\r\nCheck Point:\t0\r\nWait Hint:\t\t0");
  // The report above names only SERVICE_ACCEPT_STOP, yet pause and continue are accepted too, so
  // that text is no full list of the accepted controls.
  EXPECT_TRUE(c.AcceptsControls("Database", hx::SERVICE_ACCEPT_PAUSE_CONTINUE));
  ASSERT_TRUE(c.Select("Web Server"));
  struct Case {
    int op;
    const char* text;
  };
  for (Case k : {Case{9, "SERVICE_DEMAND_START"}, Case{11, "/usr/bin/web --port 80"}, Case{14, "db"},
                 Case{15, "www"}, Case{8, "SERVICE_WIN32_OWN_PROCESS"}}) {
    ASSERT_TRUE(c.Execute(k.op)) << k.op;
    EXPECT_EQ(Result(c), k.text) << k.op;
  }
  EXPECT_EQ(c.GetStartTypeOf("Database"), hx::SERVICE_AUTO_START);
  ASSERT_TRUE(c.Select("Database"));
  // The dependents are the reverse of operation 14 above: Web Server depends on db, so it is the
  // one name listed for Database.
  ASSERT_TRUE(c.Execute(1));
  names.clear();
  c.GetServiceNames(names);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_STREQ(names[0].GetText(), "Web Server");
  EXPECT_TRUE(Calls().empty());  // reading changes nothing
}

TEST_F(SystemdFixture, StartStopFreezeThawAndStartType) {
  VMServiceController c;
  ASSERT_TRUE(c.Init(1));
  EXPECT_TRUE(c.StartService("Web Server"));
  EXPECT_TRUE(c.IsRunning("Web Server"));
  EXPECT_TRUE(c.PauseService("Web Server"));
  EXPECT_EQ(c.GetState("Web Server"), hx::SERVICE_PAUSED);
  EXPECT_TRUE(c.ContinueService("Web Server"));
  EXPECT_EQ(c.GetState("Web Server"), hx::SERVICE_RUNNING);
  EXPECT_TRUE(c.StopService("Web Server"));
  EXPECT_EQ(c.GetState("Web Server"), hx::SERVICE_STOPPED);

  VMService web("web");
  // Start types map to unit file states. Automatic is enabled and on demand is disabled, since a
  // disabled unit can still be started by hand. SERVICE_DISABLED therefore has to be masked, which
  // blocks manual starts too. Leaving that state needs the unmask first, as a masked unit cannot
  // be enabled.
  ASSERT_TRUE(web.SetStartType(hx::SERVICE_AUTO_START));
  EXPECT_EQ(web.GetStartType(), hx::SERVICE_AUTO_START);
  ASSERT_TRUE(web.SetStartType(hx::SERVICE_DISABLED));
  EXPECT_EQ(web.GetStartType(), hx::SERVICE_DISABLED);
  ASSERT_TRUE(web.SetStartType(hx::SERVICE_DEMAND_START));
  EXPECT_EQ(web.GetStartType(), hx::SERVICE_DEMAND_START);
  EXPECT_FALSE(web.SetBinaryPath("/bin/other"));
  EXPECT_EQ(web.GetLastErrorCode(), hx::ERROR_CALL_NOT_IMPLEMENTED);
  // The whole log is compared, so this also proves that the refused SetBinaryPath and the state
  // queries in between sent no changing call. Each change of start type ends with a Reload.
  EXPECT_EQ(Calls(),
            "StartUnit web.service replace\nFreezeUnit web.service\nThawUnit web.service\n"
            "StopUnit web.service replace\n"
            "UnmaskUnitFiles web.service\nEnableUnitFiles web.service\nReload\n"
            "MaskUnitFiles web.service\nReload\n"
            "UnmaskUnitFiles web.service\nDisableUnitFiles web.service\nReload\n");

  // The manager refuses: 5, and nothing is asked interactively.
  VMService locked("locked.service");
  EXPECT_FALSE(locked.Start());
  EXPECT_EQ(locked.GetLastErrorCode(), hx::ERROR_ACCESS_DENIED);
  VMService missing("missing");
  EXPECT_FALSE(missing.Start());
  EXPECT_EQ(missing.GetLastErrorCode(), hx::ERROR_SERVICE_DOES_NOT_EXIST);
  VMService created;
  EXPECT_FALSE(created.Create("/bin/true", "X", "x", hx::SERVICE_ALL_ACCESS, hx::SERVICE_WIN32_OWN_PROCESS,
                              hx::SERVICE_DEMAND_START, hx::SERVICE_ERROR_NORMAL, nullptr, nullptr, nullptr, nullptr,
                              nullptr));
  EXPECT_EQ(created.GetLastErrorCode(), hx::ERROR_CALL_NOT_IMPLEMENTED);
  // This backend offers no database lock, so the call fails where the supervisor's succeeds.
  EXPECT_FALSE(LockManagerDatabase());
}

TEST_F(SystemdFixture, TheEnvironmentPicksBackendAndBus) {
  // The user bus instead of the system bus.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + m_folder.File("nobody-here")).c_str(), 1);
  // The system address now names a socket nobody listens on, so the lookup below can succeed only
  // over the session bus.
  setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
  setenv("HX_SERVICE_BUS", "user", 1);
  Reselect();
  EXPECT_STREQ(hx::ServiceBackendInUse().Name(), "systemd");
  EXPECT_STREQ(LookupDisplayName("db").GetText(), "Database");
  // Forced but unreachable: it stays systemd, and calls fail cleanly.
  unsetenv("HX_SERVICE_BUS");
  Reselect();
  // A forced backend does not give way to the supervisor when its bus is out of reach; the failure
  // shows in Init instead.
  EXPECT_STREQ(hx::ServiceBackendInUse().Name(), "systemd");
  VMServiceController c;
  EXPECT_FALSE(c.Init(1));
  setenv("HX_SERVICE_BACKEND", "supervisor", 1);
  Reselect();
  EXPECT_STREQ(hx::ServiceBackendInUse().Name(), "supervisor");
  unsetenv("HX_SERVICE_BACKEND");
  Reselect();
  // With nothing forced, the machine decides. sd_booted returns a negative number on an error, so
  // that case counts as no systemd, like 0.
  EXPECT_STREQ(hx::ServiceBackendInUse().Name(), sd_booted() > 0 ? "systemd" : "supervisor");
}

TEST(SystemdReal, ListsTheServicesOfThisMachine) {
  if (sd_booted() <= 0) GTEST_SKIP() << "this machine does not run systemd: nothing real to list";
  unsetenv("HX_SERVICE_BACKEND");
  // Drops a backend that an earlier test may have left, so that the choice is made for this
  // machine.
  hx::SetServiceBackend(nullptr);
  VMServiceController c;
  ASSERT_TRUE(c.Init(1));
  VMStringList names;
  c.GetServiceNames(names);
  // Which services exist differs between machines, so the test asks only for a list that is not
  // empty. It changes nothing.
  EXPECT_FALSE(names.empty());
  CloseServiceManager();
  hx::SetServiceBackend(nullptr);
}

}  // namespace
