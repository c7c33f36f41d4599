/*
 * Tests the service classes against the supervisor backend, with real child processes and with
 * definition files in temporary folders. SetUp points the environment at those folders and
 * installs a backend that forwards to the supervisor and counts some of the calls, so a test can
 * check how often the backend was asked as well as what came of it. Tests then act through the
 * controller, the single-service class or the manager functions and look at result texts, error
 * codes, pid files, /proc and recorded message boxes. Backend, host and environment variables
 * belong to the whole process, so they are put back after use.
 */
#include "net/service/VMServiceController.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../common/StderrCapture.h"
#include "../../common/TempFolder.h"
#include "engine/host/HostServices.h"
#include "platform/Process.h"
#include "platform/Win32Error.h"

namespace {

// Delegates to the supervisor and counts the enumerations.
class CountingBackend : public hx::ServiceBackend {
 public:
  explicit CountingBackend(std::shared_ptr<hx::ServiceBackend> inner) : m_inner(std::move(inner)) {}
  const char* Name() const override { return m_inner->Name(); }
  uint32_t List(std::vector<hx::ServiceInfo>* out) override {
    ++lists;
    // The attempt is counted before the refusal, and a refused call leaves out as the caller
    // passed it.
    return failList ? hx::ERROR_ACCESS_DENIED : m_inner->List(out);
  }
  uint32_t Dependents(const std::string& k, std::vector<hx::ServiceInfo>* out) override {
    ++dependents;
    return m_inner->Dependents(k, out);
  }
  uint32_t Resolve(const std::string& k, std::string* n) override { return m_inner->Resolve(k, n); }
  uint32_t Status(const std::string& k, hx::SERVICE_STATUS* s) override { return m_inner->Status(k, s); }
  uint32_t Config(const std::string& k, hx::ServiceDefinition* d) override { return m_inner->Config(k, d); }
  uint32_t Start(const std::string& k) override {
    ++starts;
    return m_inner->Start(k);
  }
  uint32_t Control(const std::string& k, uint32_t c) override {
    ++controls;
    return m_inner->Control(k, c);
  }
  uint32_t Change(const std::string& k, const hx::ServiceDefinition& d, uint32_t f) override {
    return m_inner->Change(k, d, f);
  }
  uint32_t Create(const std::string& k, const hx::ServiceDefinition& d) override { return m_inner->Create(k, d); }
  uint32_t Delete(const std::string& k) override { return m_inner->Delete(k); }
  uint32_t Lock() override { return m_inner->Lock(); }
  uint32_t Unlock() override { return m_inner->Unlock(); }
  uint32_t LockStatus(bool* l, std::string* o, uint32_t* s) override { return m_inner->LockStatus(l, o, s); }

  // The counters only rise. Tests compare two readings, or rely on SetUp making a new backend for
  // each test.
  std::atomic<int> lists{0}, dependents{0}, starts{0}, controls{0};
  bool failList = false;

 private:
  std::shared_ptr<hx::ServiceBackend> m_inner;
};

// A temporary definitions folder and runtime folder, the supervisor behind a counter.
class ServiceFixture : public ::testing::Test {
 protected:
  // The variables are set before the supervisor is made and before a test opens the manager, so
  // both find the temporary folders. Closing the manager last drops one left open on an earlier
  // backend.
  void SetUp() override {
    setenv("HX_SERVICE_DIR", m_defs.Path().c_str(), 1);
    chmod(m_runtime.Path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", m_runtime.Path().c_str(), 1);
    backend = std::make_shared<CountingBackend>(hx::MakeSupervisorBackend());
    hx::SetServiceBackend(backend);
    CloseServiceManager();
  }
  // Stops what the test defined while the backend and both variables are still in place; otherwise
  // a "sleep 300" could outlive the test. The result of Stop is ignored, because many of these
  // services were not started or are stopped already.
  void TearDown() override {
    for (const std::string& key : m_started) {
      VMService s(key.c_str());
      s.Stop();
    }
    CloseServiceManager();
    hx::SetServiceBackend(nullptr);
    unsetenv("HX_SERVICE_DIR");
    unsetenv("XDG_RUNTIME_DIR");
  }
  // Writes one key=value per line with no escaping, so the arguments must not hold line breaks.
  // Several dependencies are joined with a bar, as in "A|B", and start type 3 is
  // SERVICE_DEMAND_START. The stream is a temporary, so the file is flushed and closed before the
  // method returns.
  void Define(const std::string& key, const std::string& display, const std::string& command,
              const std::string& deps = "", int startType = 3) {
    std::ofstream(m_defs.File(key)) << "[Service]\nDisplayName=" << display << "\nCommand=" << command
                                    << "\nStartType=" << startType << "\nDependencies=" << deps << "\n";
    m_started.push_back(key);
  }
  // A missing pid file makes the read fail and gives an empty string.
  std::string PidOf(const std::string& key) {
    std::ifstream in(m_runtime.File("halvex-services/" + key + ".pid"));
    std::string pid;
    in >> pid;
    return pid;
  }
  // The stat line reads like "12 (sleep) T 1 ...". The name in parentheses may itself hold spaces
  // or a ')', so the last ')' is searched for, and two characters after it stands the state
  // letter. A process that is gone gives an empty string.
  std::string ProcState(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    return close == std::string::npos ? "" : text.substr(close + 2, 1);
  }
  std::string Result(VMServiceController& c) {
    VMString text;
    c.GetResultText(text);
    return text.GetText();
  }

  // The folders are members, so they outlast TearDown, whose stops still need the definitions and
  // pid files.
  hxtest::TempFolder m_defs{"hx-svc-defs-"};
  hxtest::TempFolder m_runtime{"hx-svc-run-"};
  std::vector<std::string> m_started;
  std::shared_ptr<CountingBackend> backend;
};

TEST_F(ServiceFixture, QuietStartPauseContinueStopAndTheStatusReport) {
  Define("sleeper", "Sleeper Service", "exec sleep 300");
  Define("other", "Other Service", "exec sleep 300");
  VMServiceController c;
  // With Init(1) the actions run without a confirmation box. After Init(0) the same StartService
  // would ask first, and without a host the answer is Cancel.
  ASSERT_TRUE(c.Init(1));
  VMStringList names;
  c.GetServiceNames(names);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_STREQ(names[0].GetText(), "Other Service");
  EXPECT_STREQ(names[1].GetText(), "Sleeper Service");

  EXPECT_EQ(c.GetState("Sleeper Service"), hx::SERVICE_STOPPED);
  ASSERT_TRUE(c.StartService("Sleeper Service"));
  EXPECT_EQ(Result(c), "Action Succeeded");
  EXPECT_TRUE(c.IsRunning("Sleeper Service"));
  std::string pid = PidOf("sleeper");
  ASSERT_FALSE(pid.empty());
  EXPECT_EQ(getsid(std::stoi(pid)), std::stoi(pid));  // leads its own session

  ASSERT_TRUE(c.Select("Sleeper Service"));
  // Execute works by operation number on the service chosen with Select; 6 queries the status and
  // leaves the formatted report as the result.
  ASSERT_TRUE(c.Execute(6));
  EXPECT_TRUE(c.HasStatus());
  EXPECT_EQ(Result(c),
            "Service Status:\r\n\r\nService Type:\tSERVICE_WIN32_OWN_PROCESS\r\nCurrent State:\tSERVICE_RUNNING"
            "\r\nControls Accepted:\tSERVICE_ACCEPT_STOP\r\nWin32 Exit Code:\t0\r\nSpecific Exit Code:\t0"
            "\r\nCheck Point:\t0\r\nWait Hint:\t\t0");

  ASSERT_TRUE(c.PauseService("Sleeper Service"));
  EXPECT_EQ(c.GetState("Sleeper Service"), hx::SERVICE_PAUSED);
  // T is the kernel's letter for a stopped process, so the pause is checked on the process itself
  // and not only in the reported state.
  EXPECT_EQ(ProcState(pid), "T");
  ASSERT_TRUE(c.ContinueService("Sleeper Service"));
  EXPECT_EQ(c.GetState("Sleeper Service"), hx::SERVICE_RUNNING);
  EXPECT_NE(ProcState(pid), "T");
  ASSERT_TRUE(c.StopService("Sleeper Service"));
  EXPECT_EQ(c.GetState("Sleeper Service"), hx::SERVICE_STOPPED);
  EXPECT_FALSE(c.StopService("Sleeper Service"));
  EXPECT_EQ(Result(c), "Action Failed");
  EXPECT_FALSE(c.StartService("No Such Service"));
  // The operations used in these tests lie between 0 and 15; the numbers just outside that range
  // are refused.
  EXPECT_FALSE(c.Execute(16));
  EXPECT_FALSE(c.Execute(-1));
}

TEST_F(ServiceFixture, ConfigurationOperations) {
  Define("A", "A", "true");
  Define("B", "B", "true");
  Define("web", "Web", "exec sleep 300 --flag", "A|B", 2);
  VMServiceController c;
  ASSERT_TRUE(c.Init(1));
  ASSERT_TRUE(c.Select("Web"));
  struct Case {
    int op;
    const char* text;
    bool hasValue;
    uint32_t value;
  };
  // The definition of web feeds these rows: its StartType=2 comes back from operation 9 as a word
  // and as the value 2, and its "A|B" comes back from 14 with a carriage return between the names.
  // An empty setting is shown as the word "empty". Operation 13 has the value 0, so only the
  // return of GetValue tells a real zero from no value.
  for (Case k : {Case{7, "Web", false, 0}, Case{8, "SERVICE_WIN32_OWN_PROCESS", true, 0x10},
                 Case{9, "SERVICE_AUTO_START", true, 2}, Case{10, "SERVICE_ERROR_NORMAL", true, 1},
                 Case{11, "exec sleep 300 --flag", false, 0}, Case{12, "empty", false, 0},
                 Case{13, "0", true, 0}, Case{14, "A\rB", false, 0}, Case{15, "empty", false, 0}}) {
    ASSERT_TRUE(c.Execute(k.op)) << k.op;
    EXPECT_EQ(Result(c), k.text) << k.op;
    // 77 is not among the expected values, so the check proves that GetValue writes its argument
    // even when it returns false: operation 7 must turn it into 0.
    uint32_t value = 77;
    EXPECT_EQ(c.GetValue(value), k.hasValue) << k.op;
    EXPECT_EQ(value, k.value) << k.op;
  }
  ASSERT_TRUE(c.Select("A"));
  ASSERT_TRUE(c.Execute(14));
  EXPECT_EQ(Result(c), "empty");
  // GetStartTypeOf goes by the display name it is given and not by the selection, which is A here.
  EXPECT_EQ(c.GetStartTypeOf("Web"), 2u);

  // VMService takes the key name "web", where the controller takes the display name "Web".
  VMService web("web");
  ASSERT_TRUE(web.SetDependencies("B"));
  EXPECT_STREQ(web.GetDependencies().GetText(), "B");
  ASSERT_TRUE(web.SetStartType(hx::SERVICE_DISABLED));
  EXPECT_EQ(web.GetStartType(), hx::SERVICE_DISABLED);
  // A definition holds one setting per line, so this name would add a second Command line. It is
  // refused as a whole, and the command stays as it was.
  EXPECT_FALSE(web.SetDisplayName("Web\nCommand=evil"));
  EXPECT_EQ(web.GetLastErrorCode(), hx::ERROR_INVALID_PARAMETER);
  EXPECT_STREQ(web.GetBinaryPath().GetText(), "exec sleep 300 --flag");
  EXPECT_FALSE(web.SetAccount("somebody-else", "secret"));
  EXPECT_EQ(web.GetLastErrorCode(), hx::ERROR_INVALID_SERVICE_ACCOUNT);
  // The file is read after the refused account change, to prove that the password passed along did
  // not reach it.
  std::ifstream def(m_defs.File("web"));
  std::stringstream text;
  text << def.rdbuf();
  EXPECT_EQ(text.str().find("secret"), std::string::npos);
}

TEST_F(ServiceFixture, DependentsThenRefreshWithoutAskingAgain) {
  Define("base", "Base", "exec sleep 300");
  Define("user1", "User One", "exec sleep 300", "base");
  Define("user2", "User Two", "exec sleep 300", "base");
  VMServiceController c;
  ASSERT_TRUE(c.Init(1));
  // Init has enumerated already, so the count is read after it and later readings are compared
  // with this one.
  int lists = backend->lists.load();
  ASSERT_TRUE(c.Select("Base"));
  // Operation 1 replaces the list with the dependents of the selected service, here two of the
  // three, and keeps a copy of the full list for the next refresh.
  ASSERT_TRUE(c.Execute(1));
  VMStringList names;
  c.GetServiceNames(names);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_STREQ(names[0].GetText(), "User One");
  ASSERT_TRUE(c.Execute(0));
  // Cleared first, so that the 3 below is the restored list and not names left from the previous
  // call.
  names.clear();
  c.GetServiceNames(names);
  EXPECT_EQ(names.size(), 3u);
  // The lookup of the key name enumerates; the list itself came back from the copy.
  int afterRefresh = backend->lists.load();
  ASSERT_TRUE(c.Execute(0));  // nothing saved now: a real enumeration (asked twice: size, then data)
  // The three calls are one key-name lookup and the two passes of the real enumeration. The
  // refresh before it used up the saved copy, so it did without those two passes.
  EXPECT_EQ(backend->lists.load() - afterRefresh, 3);
  EXPECT_EQ(afterRefresh - lists, 2);  // two key-name lookups, no enumeration

  // A dependent running: stopping the base is refused; dependencies start first.
  ASSERT_TRUE(c.StartService("User One"));
  EXPECT_TRUE(c.IsRunning("Base"));
  EXPECT_FALSE(c.StopService("Base"));
  // The controller's StopService gives only false, so the stop is repeated through VMService to
  // get the error code.
  VMService base("base");
  EXPECT_FALSE(base.Stop());
  EXPECT_EQ(base.GetLastErrorCode(), hx::ERROR_DEPENDENT_SERVICES_RUNNING);
  // The dependent has to stop first; with User One gone the same stop of Base succeeds.
  EXPECT_TRUE(c.StopService("User One"));
  EXPECT_TRUE(c.StopService("Base"));
}

TEST_F(ServiceFixture, ManagerCodesAndTheShutdownControl) {
  Define("svc", "Svc", "exec sleep 300");
  // Only the local manager can be opened, and the database must be the default one, given as null
  // or as "ServicesActive". A foreign machine and a foreign database each have their own code.
  EXPECT_FALSE(OpenServiceManager("\\\\elsewhere", nullptr, hx::SC_MANAGER_ALL_ACCESS));
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_BAD_NETPATH);
  EXPECT_FALSE(OpenServiceManager(nullptr, "OtherDatabase", hx::SC_MANAGER_ALL_ACCESS));
  EXPECT_EQ(hx::GetLastError(), hx::ERROR_DATABASE_DOES_NOT_EXIST);
  EXPECT_TRUE(OpenServiceManager(nullptr, "ServicesActive", hx::SC_MANAGER_ALL_ACCESS));

  VMService svc("svc");
  int controls = backend->controls.load();
  EXPECT_FALSE(svc.Control(hx::SERVICE_CONTROL_SHUTDOWN, nullptr));
  // The unchanged counter shows that the shutdown control is turned down before it gets to the
  // backend.
  EXPECT_EQ(backend->controls.load(), controls);
  VMService missing("missing");
  EXPECT_FALSE(missing.Start());
  EXPECT_EQ(missing.GetLastErrorCode(), hx::ERROR_SERVICE_DOES_NOT_EXIST);
  EXPECT_FALSE(missing.Stop());
  EXPECT_TRUE(svc.Start());
  // The refused second start leaves the first process running, which the status query and the stop
  // further down depend on.
  EXPECT_FALSE(svc.Start());
  EXPECT_EQ(svc.GetLastErrorCode(), hx::ERROR_SERVICE_ALREADY_RUNNING);
  hx::SERVICE_STATUS status{};
  // An open service handle outlives the manager being closed and reopened.
  ASSERT_TRUE(CloseServiceManager());
  ASSERT_TRUE(OpenServiceManager(nullptr, nullptr, hx::SC_MANAGER_CONNECT));
  EXPECT_TRUE(svc.QueryStatus(&status, false));
  EXPECT_EQ(status.dwCurrentState, hx::SERVICE_RUNNING);
  EXPECT_TRUE(svc.Stop());
  EXPECT_FALSE(svc.Stop());
  EXPECT_EQ(svc.GetLastErrorCode(), hx::ERROR_SERVICE_NOT_ACTIVE);
  EXPECT_FALSE(svc.QuerySecurity(4, nullptr, 0, nullptr));
  EXPECT_EQ(svc.GetLastErrorCode(), hx::ERROR_CALL_NOT_IMPLEMENTED);

  VMService created;
  // Create takes the command first, then the display name, then the key name; the two lookups
  // below would fail if the names were swapped.
  ASSERT_TRUE(created.Create("exec sleep 1", "Created", "made", hx::SERVICE_ALL_ACCESS, hx::SERVICE_WIN32_OWN_PROCESS,
                             hx::SERVICE_DEMAND_START, hx::SERVICE_ERROR_NORMAL, nullptr, nullptr, nullptr, nullptr,
                             nullptr));
  EXPECT_STREQ(LookupDisplayName("made").GetText(), "Created");
  EXPECT_STREQ(LookupKeyName("Created").GetText(), "made");
  VMService again;
  // The key name decides: "made" is taken, so the new display name "Again" does not help.
  EXPECT_FALSE(again.Create("true", "Again", "made", hx::SERVICE_ALL_ACCESS, hx::SERVICE_WIN32_OWN_PROCESS,
                            hx::SERVICE_DEMAND_START, hx::SERVICE_ERROR_NORMAL, nullptr, nullptr, nullptr, nullptr,
                            nullptr));
  EXPECT_EQ(again.GetLastErrorCode(), hx::ERROR_SERVICE_EXISTS);
  VMService stranger;
  EXPECT_FALSE(stranger.Create("true", "S", "stranger", hx::SERVICE_ALL_ACCESS, hx::SERVICE_WIN32_OWN_PROCESS,
                               hx::SERVICE_DEMAND_START, hx::SERVICE_ERROR_NORMAL, nullptr, nullptr, nullptr,
                               "someone-else", "pw"));
  EXPECT_EQ(stranger.GetLastErrorCode(), hx::ERROR_INVALID_SERVICE_ACCOUNT);
  EXPECT_TRUE(created.Delete());
  EXPECT_STREQ(LookupDisplayName("made").GetText(), "");

  // A failed enumeration keeps its code.
  backend->failList = true;
  VMService all;
  EXPECT_FALSE(all.EnumerateAll());
  EXPECT_EQ(all.GetLastErrorCode(), hx::ERROR_ACCESS_DENIED);
  backend->failList = false;
  EXPECT_TRUE(all.EnumerateAll());
  // A successful call sets the last error back to 0, so the earlier ERROR_ACCESS_DENIED does not
  // stick.
  EXPECT_EQ(all.GetLastErrorCode(), 0u);
  // Only svc is left: made was deleted, and the refused stranger must not have left a definition
  // behind.
  EXPECT_EQ(all.GetCount(), 1);
}

TEST_F(ServiceFixture, TheDatabaseLockOfAnotherProcessBlocksStarts) {
  Define("svc", "Svc", "exec sleep 300");
  ASSERT_TRUE(LockManagerDatabase());
  VMString status;
  ASSERT_TRUE(QueryManagerLockStatus(status));
  // QueryManagerLockStatus puts the bytes of a structure into the string, so the buffer is cast
  // and not read as text.
  EXPECT_EQ(reinterpret_cast<const hx::QUERY_SERVICE_LOCK_STATUS*>(status.GetText())->fIsLocked, 1u);
  ASSERT_TRUE(UnlockManagerDatabase());

  // The pipe tells when the other process holds the lock: flock runs the shell only after it has
  // locked the file, and the shell then writes "held". Without this wait, Start could run before
  // the lock is taken.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  hx::SpawnRequest r;
  // -o: only flock itself holds the lock, so killing its group frees it.
  r.argv = {"/usr/bin/flock", "-o", m_defs.File(".lock"), "/bin/sh", "-c", "echo held; exec sleep 300"};
  r.stdoutFd = fds[1];
  // The new session makes the holder the leader of its own process group, which the kill with a
  // negative pid below needs.
  r.newSession = true;
  pid_t holder = hx::SpawnProcess(r);
  // With this copy of the write end closed, a holder that dies early makes read return 0 and the
  // test fails; otherwise read would wait forever.
  close(fds[1]);
  char buffer[8] = {};
  // "held" and its line feed are 5 bytes, so the zeroed buffer of 8 stays terminated.
  ASSERT_GT(read(fds[0], buffer, 5), 0);
  close(fds[0]);
  VMService svc("svc");
  EXPECT_FALSE(svc.Start());
  EXPECT_EQ(svc.GetLastErrorCode(), hx::ERROR_SERVICE_DATABASE_LOCKED);
  EXPECT_FALSE(LockManagerDatabase());
  kill(-holder, SIGKILL);
  int st;
  // After waitpid the flock process is gone and its lock with it, so the next Start cannot race
  // with the kill.
  waitpid(holder, &st, 0);
  EXPECT_TRUE(svc.Start());
  EXPECT_TRUE(svc.Stop());
}

TEST_F(ServiceFixture, ThePidFolderMustBeARealPrivateFolder) {
  Define("svc", "Svc", "exec sleep 300");
  VMService svc("svc");
  ASSERT_TRUE(svc.Start());
  struct stat st{};
  // lstat does not follow a link, so the mode checked is that of the entry itself.
  ASSERT_EQ(lstat(m_runtime.File("halvex-services").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_TRUE(svc.Stop());

  hxtest::TempFolder elsewhere("hx-svc-else-");
  // Variant 0 puts a link to another folder in place of the pid folder, variant 1 a real folder
  // with mode 0755. Both must be refused.
  for (int variant = 0; variant < 2; ++variant) {
    std::string dir = m_runtime.File("halvex-services");
    // remove_all deletes a link itself and not its target, so the second round clears the link of
    // the first and leaves elsewhere alone.
    std::filesystem::remove_all(dir);
    if (variant == 0) {
      ASSERT_EQ(symlink(elsewhere.Path().c_str(), dir.c_str()), 0);
    } else {
      ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
      // The umask may take bits away from the mode given to mkdir: with 077 the folder would come
      // out as 0700 and be accepted. chmod makes 0755 certain.
      chmod(dir.c_str(), 0755);
    }
    StderrCapture capture;
    VMService s("svc");
    EXPECT_FALSE(s.Start()) << variant;
    EXPECT_EQ(s.GetLastErrorCode(), hx::ERROR_ACCESS_DENIED);
    capture.Restore();
    EXPECT_NE(capture.Take().find("is not a folder of this user with mode 0700"), std::string::npos) << variant;
  }
}

// Records the boxes and answers them.
class RecordingHost : public hx::HostServices {
 public:
  struct Box {
    std::string text, caption;
    uint32_t flags;
  };
  int MessageBox(const char* text, const char* caption, uint32_t flags, uint32_t, int) override {
    boxes.push_back({text, caption, flags});
    return answer;
  }
  std::vector<Box> boxes;
  // Cancel is the preset answer, so a test has to set IDOK before an action can go ahead.
  int answer = hx::IDCANCEL;
};

TEST_F(ServiceFixture, BoxesAskConfirmAndReportFailures) {
  Define("svc", "Svc", "exec sleep 300");
  Define("broken", "Broken", "exec sleep 300");
  RecordingHost host;
  // The host is a local object passed by pointer, so it must be taken out again before the test
  // returns. The inner block ends the controller's life before that.
  hx::SetHost(&host);
  {
    VMServiceController c;
    ASSERT_TRUE(c.Init(0));
    EXPECT_FALSE(c.StartService("Svc"));
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "You are about to start the Svc service.\r\nDo you wish to proceed");
    EXPECT_EQ(host.boxes[0].caption, "Confirm Action");
    // MB_DEFBUTTON2 makes Cancel the default button, so a careless Enter starts nothing.
    EXPECT_EQ(host.boxes[0].flags, hx::MB_OKCANCEL | hx::MB_ICONQUESTION | hx::MB_DEFBUTTON2);
    EXPECT_EQ(backend->starts.load(), 0);
    VMString text;
    // A cancelled action has no result at all, unlike one that was tried and failed, which gives
    // "Action Failed".
    EXPECT_FALSE(c.GetResultText(text));

    // OK on a start that fails: the failure box, and the system's message in the output.
    host.answer = hx::IDOK;
    // The service is started behind the controller's back, so the controller's own start must fail
    // with "already running". These are the two starts counted at the end.
    VMService running("broken");
    ASSERT_TRUE(running.Start());
    StderrCapture capture;
    EXPECT_FALSE(c.StartService("Broken"));
    capture.Restore();
    EXPECT_EQ(Result(c), "Action Failed");
    // Three boxes by now: the cancelled question, the question answered with OK, and the failure.
    // The direct VMService start shows none.
    ASSERT_EQ(host.boxes.size(), 3u);
    EXPECT_EQ(host.boxes[2].text, "Action Failed. See output window for details");
    EXPECT_EQ(host.boxes[2].caption, "Action Failed");
    EXPECT_EQ(host.boxes[2].flags, hx::MB_OK | hx::MB_ICONERROR);
    EXPECT_NE(capture.Take().find("An instance of the service is already running."), std::string::npos);
    EXPECT_TRUE(running.Stop());

    backend->failList = true;
    EXPECT_FALSE(c.Init(0));
    EXPECT_EQ(host.boxes.back().text, "Failed to enumerate services.");
    EXPECT_EQ(host.boxes.back().caption, "Failed");
    backend->failList = false;
  }
  hx::SetHost(nullptr);

  // Headless: Cancel is the default, so nothing runs, and the box is on standard error.
  VMServiceController headless;
  ASSERT_TRUE(headless.Init(0));
  StderrCapture capture;
  EXPECT_FALSE(headless.StartService("Svc"));
  capture.Restore();
  EXPECT_EQ(backend->starts.load(), 2);  // only the two made above
  EXPECT_NE(capture.Take().find("Confirm Action: You are about to start the Svc service."), std::string::npos);
}

TEST(ServiceTexts, TablesOfWords) {
  struct TypeCase {
    uint32_t type;
    const char* words;
  };
  // The type is a set of bits: 0x120 is 0x20 plus 0x100 and gives two names. With both 0x10 and
  // 0x20 set, as in 0x30, only the first is named, and 0 gives an empty text.
  for (TypeCase t : {TypeCase{0x10, "SERVICE_WIN32_OWN_PROCESS"}, TypeCase{0x20, "SERVICE_WIN32_SHARE_PROCESS"},
                     TypeCase{0x120, "SERVICE_WIN32_SHARE_PROCESS | SERVICE_INTERACTIVE_PROCESS"},
                     TypeCase{0x30, "SERVICE_WIN32_OWN_PROCESS"}, TypeCase{0x1, "SERVICE_KERNEL_DRIVER"},
                     TypeCase{0x2, "SERVICE_FILE_SYSTEM_DRIVER"}, TypeCase{0x0, ""}})
    EXPECT_STREQ(VMServiceController::TypeWords(t.type, false).GetText(), t.words) << t.type;
  // With true, the names are split by a line break and two tabs, as the status report needs, and
  // not by a bar.
  EXPECT_STREQ(VMServiceController::TypeWords(0x110, true).GetText(),
               "SERVICE_WIN32_OWN_PROCESS\r\n\t\tSERVICE_INTERACTIVE_PROCESS");
  const char* starts[] = {"SERVICE_BOOT_START", "SERVICE_SYSTEM_START", "SERVICE_AUTO_START", "SERVICE_DEMAND_START",
                          "SERVICE_DISABLED", "unknown start type"};
  // The index is the value passed, so the last entry, here 5, is the first value outside the
  // table. The loops below work the same way, and for states 0 is unknown as well.
  for (uint32_t i = 0; i < 6; ++i) EXPECT_STREQ(VMServiceController::StartTypeName(i), starts[i]);
  const char* errors[] = {"SERVICE_ERROR_IGNORE", "SERVICE_ERROR_NORMAL", "SERVICE_ERROR_SEVERE",
                          "SERVICE_ERROR_CRITICAL", "unknown error control"};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_STREQ(VMServiceController::ErrorControlName(i), errors[i]);
  const char* states[] = {"(unknown)", "SERVICE_STOPPED", "SERVICE_START_PENDING", "SERVICE_STOP_PENDING",
                          "SERVICE_RUNNING", "SERVICE_CONTINUE_PENDING", "SERVICE_PAUSE_PENDING", "SERVICE_PAUSED",
                          "(unknown)"};
  for (uint32_t i = 0; i < 9; ++i) EXPECT_STREQ(VMServiceController::StateName(i), states[i]);
  // The last four numbers differ so that a mix-up shows: 1 to 4 must land in the exit code,
  // specific exit code, check point and wait hint lines. State 7 is SERVICE_PAUSED.
  hx::SERVICE_STATUS s{0x10, 7, 6, 1, 2, 3, 4};
  EXPECT_STREQ(VMServiceController::StatusReport(s).GetText(),
               "Service Status:\r\n\r\nService Type:\tSERVICE_WIN32_OWN_PROCESS\r\nCurrent State:\tSERVICE_PAUSED"
               "\r\nControls Accepted:\tSERVICE_ACCEPT_PAUSE_CONTINUE\r\n\t\tSERVICE_CONTROL_INTERROGATE"
               "\r\nWin32 Exit Code:\t1\r\nSpecific Exit Code:\t2\r\nCheck Point:\t3\r\nWait Hint:\t\t4");
}

}  // namespace
