/*
 * Checks the functions that hand out the framework's services, first against a fake registered as
 * the framework's class object, then against the real library loaded from the program's folder.
 * The accessors keep what they fetched for the life of a process, so the tests that call them run
 * in a process of their own and start with nothing fetched. Failure to load normally ends the
 * process. Those cases therefore start a copy of this program in a prepared folder, pick one child
 * test there by filter and environment variable, and judge it by exit code and stderr.
 */
#include "framework/framework_access.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "framework/msg_id.h"
#include "platform/com/codepage.h"
#include "platform/com/library.h"
#include "platform/win32/process.h"
#include "tests/framework/fake_framework.h"

namespace {

using framework_test::FakeFramework;
using framework_test::RunInFreshProcess;

// Registers the fake as the framework's class object.
void RegisterFake(FakeFramework& fake) {
  // The cookie is dropped and the registration stays until the process ends, so the fake passed in
  // must live that long.
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_ZEBFrameWork, static_cast<IZEBObjectFactory*>(&fake),
                                  CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
}

// What every accessor gives, read once.
struct AccessorAnswers {
  // The initialisers run in this order whenever an object is built, so making a second
  // AccessorAnswers asks all ten accessors again.
  IZEBObjectFactory* factory = FrameworkFactory();
  IMessageRouter* router = MessageRouter();
  IObserverRegistry* observers = ObserverRegistry();
  IMsgIdService* ids = MsgIdService();
  IMessageFactory* messages = MessageFactory();
  IMessageCreator* creator = MessageCreator();
  IQueryMessageFactory* queries = QueryMessageFactory();
  IHostClipboardHelper* clipboard = HostClipboardHelper();
  IClassMessageHandlerFactory* handlers = ClassMessageHandlerFactory();
  ICommandFactory* commands = CommandFactory();

  // Five services are interfaces of the fake itself, the other five of its classObjects member.
  // Each cast picks the matching interface base, because bases of one object can lie at different
  // addresses and a comparison through another base would not match.
  void ExpectFrom(FakeFramework& fake) const {
    EXPECT_EQ(factory, static_cast<IZEBObjectFactory*>(&fake));
    EXPECT_EQ(router, static_cast<IMessageRouter*>(&fake));
    EXPECT_EQ(observers, static_cast<IObserverRegistry*>(&fake));
    EXPECT_EQ(ids, static_cast<IMsgIdService*>(&fake));
    EXPECT_EQ(messages, static_cast<IMessageFactory*>(&fake));
    EXPECT_EQ(creator, static_cast<IMessageCreator*>(&fake.classObjects));
    EXPECT_EQ(queries, static_cast<IQueryMessageFactory*>(&fake.classObjects));
    EXPECT_EQ(clipboard, static_cast<IHostClipboardHelper*>(&fake.classObjects));
    EXPECT_EQ(handlers, static_cast<IClassMessageHandlerFactory*>(&fake.classObjects));
    EXPECT_EQ(commands, static_cast<ICommandFactory*>(&fake.classObjects));
  }
};

// Services asked of the framework itself, by interface id.
const IID kDirectIids[] = {IZEBObjectFactory::kIid, IMessageRouter::kIid,
                           IObserverRegistry::kIid, IMsgIdService::kIid,
                           IMessageFactory::kIid};
// Services asked of the framework's factory, by type id; without the factory none of them can be
// reached.
const uint32_t kFactoryTypes[] = {FrameworkTypeId::kMessageCreator,
                                  FrameworkTypeId::kQueryMessageFactory,
                                  FrameworkTypeId::kClipboardHelper,
                                  FrameworkTypeId::kClassMessageHandlerFactory,
                                  FrameworkTypeId::kCommandFactory};

// Call this only after all ten accessors have run, since one that was not asked would show a count
// of 0. After several rounds a count of 1 means the later rounds were answered from what the first
// one kept.
void ExpectEachFetchedOnce(FakeFramework& fake) {
  for (const IID& iid : kDirectIids) EXPECT_EQ(fake.Queries(iid), 1) << FormatGuidNarrow(iid);
  for (uint32_t type : kFactoryTypes) EXPECT_EQ(fake.ClassObjectRequests(type), 1) << type;
  // Nothing was kept with a reference: only the registry's remains.
  EXPECT_EQ(fake.refs.load(), 1u);
  // The class objects are in no registry, so they end at 0 where the registered fake ends at 1.
  EXPECT_EQ(fake.classObjects.refs.load(), 0u);
}

// These are the traces the fallback leaves: OLE started, the library loaded, or a message box
// shown.
void ExpectNothingStartedOrLoaded() {
  EXPECT_EQ(platform::OleInitializeDepth(), 0);
  EXPECT_EQ(GetModuleHandleW(u"Zeb.dll"), nullptr);
  EXPECT_TRUE(platform::MessageBoxRecords().empty());
}

TEST(FrameworkAccess, EachAccessorFetchesOnceAndStartsNothingWhenTheFrameworkIsRegistered) {
  RunInFreshProcess([] {
    // Static because the registration and the accessors' uncounted pointers still refer to the
    // fake after this body returns.
    static FakeFramework fake;
    RegisterFake(fake);
    const AccessorAnswers first;
    const AccessorAnswers second;
    first.ExpectFrom(fake);
    second.ExpectFrom(fake);
    ExpectEachFetchedOnce(fake);
    // The framework is there: the fallback's probe never ran.
    EXPECT_EQ(fake.Queries(IUnknown::kIid), 0);
    ExpectNothingStartedOrLoaded();
  });
}

TEST(FrameworkAccess, ThreadsFetchingAtOnceFetchEachServiceOnce) {
  RunInFreshProcess([] {
    static FakeFramework fake;
    RegisterFake(fake);
    constexpr int kThreads = 8;
    // Holds each thread until all eight have started, so that their first fetches overlap. The
    // main thread does not arrive, hence a count of exactly kThreads.
    std::latch start(kThreads);
    // Pointers, not values: building AccessorAnswers calls the accessors, so a vector of values
    // would do the fetching on this thread before the others start. Each thread writes only its
    // own slot and the vector is not resized, so no lock is needed.
    std::vector<AccessorAnswers*> answers(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        answers[i] = new AccessorAnswers;
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (AccessorAnswers* answer : answers) {
      answer->ExpectFrom(fake);
      delete answer;
    }
    // Eight threads with ten accessors each make 80 calls, yet each service may have been fetched
    // just once.
    ExpectEachFetchedOnce(fake);
    ExpectNothingStartedOrLoaded();
  });
}

TEST(FrameworkAccess, AFailedFetchAnswersNullAndIsTriedAgain) {
  RunInFreshProcess([] {
    static FakeFramework fake;
    RegisterFake(fake);
    // Refusals are set before the first accessor call, because a fetch that succeeds is kept and
    // would hide them.
    fake.Refuse(IObserverRegistry::kIid, true);
    fake.Refuse(IZEBObjectFactory::kIid, true);
    fake.RefuseType(FrameworkTypeId::kMessageCreator, true);

    EXPECT_EQ(ObserverRegistry(), nullptr);
    // The fetch, the fallback's probe (which finds the framework) and the one retry.
    EXPECT_EQ(fake.Queries(IObserverRegistry::kIid), 2);
    EXPECT_EQ(fake.Queries(IUnknown::kIid), 1);
    // Without the factory, the factory-based accessors answer null and ask nothing.
    EXPECT_EQ(MessageCreator(), nullptr);
    EXPECT_EQ(fake.ClassObjectRequests(FrameworkTypeId::kMessageCreator), 0);

    fake.Refuse(IZEBObjectFactory::kIid, false);
    // With the factory back, the request gets as far as the class object and is refused there. It
    // is made once: the second try seen with the observer registry does not happen at this level.
    EXPECT_EQ(MessageCreator(), nullptr);
    EXPECT_EQ(fake.ClassObjectRequests(FrameworkTypeId::kMessageCreator), 1);

    fake.Refuse(IObserverRegistry::kIid, false);
    fake.RefuseType(FrameworkTypeId::kMessageCreator, false);
    EXPECT_EQ(ObserverRegistry(), static_cast<IObserverRegistry*>(&fake));
    EXPECT_EQ(MessageCreator(), static_cast<IMessageCreator*>(&fake.classObjects));
    EXPECT_EQ(ObserverRegistry(), static_cast<IObserverRegistry*>(&fake));
    EXPECT_EQ(MessageCreator(), static_cast<IMessageCreator*>(&fake.classObjects));
    // Two queries came from the failed call and one from the first successful call; the last call
    // was answered from the kept pointer.
    EXPECT_EQ(fake.Queries(IObserverRegistry::kIid), 3);
    // One refused request and one granted request; the repeated call adds none.
    EXPECT_EQ(fake.ClassObjectRequests(FrameworkTypeId::kMessageCreator), 2);
    // The probe found the framework registered, so even the failed fetches did not go on to load
    // the library.
    ExpectNothingStartedOrLoaded();
  });
}

TEST(FrameworkAccess, PrepareHostClipboardCallsTheHelperWithZero) {
  RunInFreshProcess([] {
    static FakeFramework fake;
    RegisterFake(fake);
    fake.RefuseType(FrameworkTypeId::kClipboardHelper, true);
    // Without a helper the answer is E_FAIL, and the refusal is not kept: the next call below gets
    // through.
    EXPECT_EQ(PrepareHostClipboard(), E_FAIL);
    EXPECT_EQ(fake.classObjects.clipboardCalls.load(), 0);

    fake.RefuseType(FrameworkTypeId::kClipboardHelper, false);
    // S_FALSE is a success code other than S_OK, so the check below shows that the helper's own
    // answer is passed on unchanged.
    fake.classObjects.clipboardAnswer = S_FALSE;
    EXPECT_EQ(PrepareHostClipboard(), S_FALSE);
    EXPECT_EQ(fake.classObjects.clipboardCalls.load(), 1);
    EXPECT_EQ(fake.classObjects.clipboardArgument, 0u);
  });
}

// Uses no accessor, so it can run in the test process itself.
TEST(FrameworkAccess, CritSecLockLeavesOnceAndOnlyWhatItHolds) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  {
    CritSecLock lock(&section);
    lock.Unlock();
    lock.Unlock();  // holds nothing any more
    // The check needs another thread: a critical section can be entered again by its owner, so
    // trying from this thread would succeed even if the lock were still held.
    std::thread other([&] {
      EXPECT_TRUE(TryEnterCriticalSection(&section));
      LeaveCriticalSection(&section);
    });
    // Joined before the scope ends, so the lock's destructor then runs on a section it no longer
    // holds and must not leave it a second time.
    other.join();
  }
  {
    // A lock on no section must do nothing in its constructor, in Unlock and in its destructor.
    CritSecLock none(nullptr);
    none.Unlock();
  }
  DeleteCriticalSection(&section);
}

// The fallback, with the real framework library in the program's folder.
TEST(FrameworkFallback, LoadsZebDllFromTheProgramFolderAndRegistersIt) {
  struct Case {
    const char* name;
    bool oleStartedBefore;
    int oleDepthAfter;  // S_FALSE from OleInitialize counts and is balanced at unload
  };
  // The fallback adds one OLE start of its own: 0 + 1 = 1 in the first case, 1 + 1 = 2 when the
  // test has already started it.
  const Case kCases[] = {{"OLE not started", false, 1}, {"OLE already started", true, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RunInFreshProcess([&c] {
      if (c.oleStartedBefore) {
        ASSERT_EQ(OleInitialize(nullptr), S_OK);
      }
      // Shows that the library found after the accessor call was loaded by that call.
      ASSERT_EQ(GetModuleHandleW(u"Zeb.dll"), nullptr);

      IZEBObjectFactory* factory = FrameworkFactory();
      ASSERT_NE(factory, nullptr);
      HMODULE zeb = GetModuleHandleW(u"Zeb.dll");
      ASSERT_NE(zeb, nullptr);
      char16_t path[4096];
      const DWORD n = GetModuleFileNameW(zeb, path, 4096);
      // Comparing the full path shows that the library came from the program's folder and not from
      // a search path. The module is asked for as Zeb.dll, while the file on disk is libZeb.so.
      EXPECT_EQ(std::u16string(path, n),
                platform::Utf8ToUtf16(platform::ProgramFolder() + "/libZeb.so"));
      EXPECT_EQ(platform::OleInitializeDepth(), c.oleDepthAfter);

      // Registered: the class registry now answers what the accessor holds.
      ComPtr<IZEBObjectFactory> registered;
      // Asks the class registry directly, past the accessors, so the result does not depend on
      // what they keep.
      ASSERT_EQ(CoGetClassObject(CLSID_ZEBFrameWork, kFrameworkClassContext, nullptr,
                                 IZEBObjectFactory::kIid, registered.OutVoid()),
                S_OK);
      EXPECT_EQ(registered.Get(), factory);

      // The other services come from the same framework without loading anything again.
      IMsgIdService* ids = MsgIdService();
      ASSERT_NE(ids, nullptr);
      ComPtr<IMsgIdService> direct = registered.As<IMsgIdService>();
      EXPECT_EQ(direct.Get(), ids);
      EXPECT_NE(MessageRouter(), nullptr);
      EXPECT_NE(ObserverRegistry(), nullptr);
      EXPECT_NE(MessageFactory(), nullptr);
      // The depth is still that of the first load; another run of the fallback would have raised
      // it.
      EXPECT_EQ(platform::OleInitializeDepth(), c.oleDepthAfter);
      EXPECT_TRUE(platform::MessageBoxRecords().empty());
    });
  }
}

// Child tests: run by the loader tests below in a copy of this program placed in a folder of
// its own; skipped otherwise.
constexpr char kChildVariable[] = "NEUVANE_FRAMEWORK_LOADER_CHILD";

// Only the presence of the variable counts, not its value; RunChild sets it just before starting
// the copy.
bool InLoaderChild() { return std::getenv(kChildVariable) != nullptr; }

// Exit handler for the child. The parent sees only stderr and the exit code, so the recorded boxes
// are written out as "caption: text", the form the parent's pattern expects, before the process
// really ends.
void PrintBoxesAndEnd(UINT code) {
  for (const platform::MessageBoxRecord& box : platform::MessageBoxRecords()) {
    std::fprintf(stderr, "%s: %s\n", platform::Utf16ToUtf8(box.caption).c_str(),
                 platform::Utf16ToUtf8(box.text).c_str());
  }
  platform::DefaultProcessExit(code);
}

// Derived from nothing, so a handler for std::exception would not catch it.
struct ProcessEnd {
  UINT code;
};
// Throwing keeps control from returning to the loader as if the process had ended. The accessors
// have to turn this into a null answer, since an exception that got out would fail the child test.
void RefuseToEnd(UINT code) { throw ProcessEnd{code}; }

TEST(FrameworkLoaderChild, ShowsTheBoxAndEnds) {
  if (!InLoaderChild()) GTEST_SKIP() << "run by FrameworkLoaderDeathTest";
  platform::SetProcessExitHandler(&PrintBoxesAndEnd);
  FrameworkFactory();
  // Reached only if the accessor returned; the child then ends with the test runner's failure code
  // and not the 255 the parent waits for.
  ADD_FAILURE() << "the process did not end";
}

TEST(FrameworkLoaderChild, AccessorsAnswerNullWhenTheEndIsRefused) {
  if (!InLoaderChild()) GTEST_SKIP() << "run by FrameworkLoader";
  platform::SetProcessExitHandler(&RefuseToEnd);
  // Capture has to start before the first accessor call, or the log lines checked below are
  // missed.
  testing::internal::CaptureStderr();
  EXPECT_EQ(FrameworkFactory(), nullptr);
  EXPECT_EQ(MsgIdService(), nullptr);
  static constexpr GUID kFamily = MakeGuid("{0C8A5E77-1B2D-4F60-8E39-7A4B2C1D0E9F}");
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments. Without the service the id is 0.
  EXPECT_EQ((MsgIdClass<kFamily, 4>::Id()), 0u);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("framework not available"), std::string::npos) << log;

  // Every fetch tried the loader again, and each attempt was reported.
  const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxRecords();
  // One box each for FrameworkFactory, MsgIdService and the id class.
  ASSERT_EQ(boxes.size(), 3u);
  // The folder is that of the running copy, and the text names Zeb.dll although the file looked
  // for on disk is libZeb.so.
  const std::u16string expected =
      u"Kymo failed to load " + platform::Utf8ToUtf16(platform::ProgramFolder()) + u"/Zeb.dll";
  for (const platform::MessageBoxRecord& box : boxes) {
    EXPECT_EQ(box.text, expected);
    EXPECT_EQ(box.caption, u"Kymo load failed");
    EXPECT_EQ(box.type, MB_OK);
    EXPECT_EQ(box.owner, nullptr);
  }
  // OLE was started once and stays started.
  EXPECT_EQ(platform::OleInitializeDepth(), 1);
}

// A folder holding a copy of this program and the platform library, optionally with a
// libZeb.so that is really another library.
std::string PrepareProgramFolder(const std::string& name, const char* zebStandIn) {
  namespace fs = std::filesystem;
  const fs::path bin = platform::ProgramFolder();
  const fs::path folder = bin / name;
  // Clears what a broken-off run left behind; creating a link over an existing name would throw.
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path program = fs::read_symlink("/proc/self/exe");
  std::error_code error;
  // A hard link fails across file systems, so the error is taken as a code and the program is
  // copied instead. A symbolic link would not do, because /proc/self/exe would lead back to the
  // original folder.
  fs::create_hard_link(program, folder / program.filename(), error);
  if (error) fs::copy_file(program, folder / program.filename());
  fs::create_symlink(bin / "libplatform.so", folder / "libplatform.so");
  if (zebStandIn) fs::create_symlink(bin / zebStandIn, folder / "libZeb.so");
  return (folder / program.filename()).string();
}

// Replaces the running process, so it may be called only inside EXPECT_EXIT, whose statement runs
// in a forked child.
[[noreturn]] void RunChild(const std::string& program, const char* test) {
  // Must come before execl, which hands on the current environment. Being set in the fork, it does
  // not reach the parent, whose own child tests stay skipped.
  setenv(kChildVariable, "1", 1);
  const std::string filter = std::string("--gtest_filter=FrameworkLoaderChild.") + test;
  execl(program.c_str(), program.c_str(), filter.c_str(), static_cast<char*>(nullptr));
  std::fprintf(stderr, "cannot run %s\n", program.c_str());
  // Reached only when execl failed. Code 2 is neither the 255 nor the 0 the tests wait for, so a
  // copy that cannot start fails them.
  std::_Exit(2);
}

struct LoaderCase {
  const char* folder;
  const char* zebStandIn;  // null: no libZeb.so at all
};
const LoaderCase kLoaderCases[] = {
    {"missing-library", nullptr},
    {"no-entry-point", "libZebWithoutEntry.so"},
};

// Each test has folders of its own: ctest runs the tests of this program side by side.
std::string FolderName(const LoaderCase& c) {
  // The running test's name is the prefix, as in
  // "NoAccessorThrowsWhenTheLibraryCannotBeLoaded-missing-library". It exists only while a test
  // runs, so do not call this from static initialisation.
  return std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
         c.folder;
}

TEST(FrameworkLoaderDeathTest, AMissingOrBrokenLibraryIsReportedAndEndsTheProcess) {
  // The fast style only forks; the forked process then starts the copied program itself through
  // RunChild.
  GTEST_FLAG_SET(death_test_style, "fast");
  for (const LoaderCase& c : kLoaderCases) {
    SCOPED_TRACE(c.folder);
    const std::string folder = FolderName(c);
    const std::string program = PrepareProgramFolder(folder, c.zebStandIn);
    EXPECT_EXIT(RunChild(program, "ShowsTheBoxAndEnds"), testing::ExitedWithCode(255),
                "Kymo load failed: Kymo failed to load .*/" + folder + "/Zeb\\.dll");
    // EXPECT_EXIT does not leave the test on failure, so the folder is removed either way.
    std::filesystem::remove_all(std::filesystem::path(program).parent_path());
  }
}

TEST(FrameworkLoader, NoAccessorThrowsWhenTheLibraryCannotBeLoaded) {
  GTEST_FLAG_SET(death_test_style, "fast");
  for (const LoaderCase& c : kLoaderCases) {
    SCOPED_TRACE(c.folder);
    const std::string program = PrepareProgramFolder(FolderName(c), c.zebStandIn);
    // Exit code 0 carries the child's verdict, and the empty pattern accepts any stderr. A skipped
    // test or a filter that matches nothing can also end with 0, so this name and the child
    // variable must stay in step with the child test above.
    EXPECT_EXIT(RunChild(program, "AccessorsAnswerNullWhenTheEndIsRefused"),
                testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(std::filesystem::path(program).parent_path());
  }
}

}  // namespace
