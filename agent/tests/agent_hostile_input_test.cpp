// Whole-program runs of VdAgent.exe under what any other user or process on
// the machine can do: post to its hidden window, call its registered class
// without the access key, plant a program where an unquoted server path
// would find it, and point shared registry values at files elsewhere.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <iterator>
#include <string>

#include "agent_suite.h"
#include "interfaces/agent_window.h"
#include "interfaces/suite_classes.h"
#include "support/keyed_object.h"
#include "support/result_log.h"
#include "support/settings.h"
#include "support/testing/registry_fixture.h"
#include "support/testing/testkit.h"
#include "vdagent.h"

namespace vd::agent {
namespace {

using namespace vd::agent::testing;
using vd::testing::WaitFor;

constexpr DWORD kStartMs = 15000;

bool LogHas(const std::string& line) { return vd::testing::ResultLogContains(kAgentLogCategory, line); }

int LogCount(const std::string& line) {
    int count = 0;
    for (const std::string& entry : vd::testing::ResultLogLines(kAgentLogCategory)) count += entry == line;
    return count;
}

// Ends the agent through IAppControl::Shutdown (with the key) and waits for
// its process to end with 0.
void ShutDownThroughCom(DWORD expectedPid) {
    DWORD pid = 0;
    {
        ComPtr<IAppControl> control;
        ASSERT_EQ(S_OK, GetRunningKeyedObject(kAgentClassId, IID_IAppControl, control.receiveVoid()));
        ASSERT_EQ(S_OK, control->Shutdown(&pid));
    }
    if (expectedPid) {
        EXPECT_EQ(expectedPid, pid);
    }
    Handle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid));
    ASSERT_TRUE(process);
    EXPECT_EQ(0u, WaitForExit(process.get(), kStartMs));
}

class HostileInputTest : public vd::testing::SuiteRegistryTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(RegisterAgentProxies()); }
    void TearDown() override {
        StopAgent(agent_.get());
        SuiteRegistryTest::TearDown();
    }
    // Started, with its window and its class object registered.
    void StartAgent() {
        agent_ = suite_.StartAgent("/nosplash /nowow");
        ASSERT_TRUE(agent_);
        window_ = vd::testing::WaitForWindow(kAgentWindowClass, kAgentWindowClass, kStartMs);
        ASSERT_NE(nullptr, window_);
        ComPtr<IAppControl> control;
        ASSERT_TRUE(WaitFor([&] {
            return SUCCEEDED(GetRunningKeyedObject(kAgentClassId, IID_IAppControl, control.receiveVoid()));
        }, kStartMs, 100));
    }

    vd::ComApartment com_;
    AgentSuiteCopy suite_;
    Handle agent_;
    HWND window_ = nullptr;
};

TEST_F(HostileInputTest, ForeignPostsNeitherCrashNorCloseTheAgent) {
    StartAgent();
    // Posted messages are handled in order: once the last command is logged,
    // WM_CLOSE (posted first) has been handled too.
    ASSERT_TRUE(PostMessageA(window_, WM_CLOSE, 0, 0));
    const LPARAM foreign[] = {LPARAM(0x10), LPARAM(0x7FFE0000), LPARAM(-1),
                              reinterpret_cast<LPARAM>(GetModuleHandleA(nullptr))};
    for (LPARAM address : foreign) {
        ASSERT_TRUE(PostMessageA(window_, WM_AGENT_ADOPT_MENU, 0, address));
        ASSERT_TRUE(PostMessageA(window_, WM_COMMAND, kCmdStartHandler, address));
    }
    const std::string ignoredCommand = "Ignored command 100: its data was not handed over by the agent.";
    EXPECT_TRUE(WaitFor([&] { return LogCount(ignoredCommand) == int(std::size(foreign)); }, kStartMs));
    EXPECT_EQ(int(std::size(foreign)),
              LogCount("Ignored a menu model message: its data was not handed over by the agent."));
    EXPECT_EQ(DWORD(STILL_ACTIVE), WaitForExit(agent_.get(), 0));
    EXPECT_TRUE(IsWindow(window_)) << "a posted WM_CLOSE must not destroy the hidden window";
    ShutDownThroughCom(GetProcessId(agent_.get()));
}

TEST_F(HostileInputTest, ClientsWithoutTheKeyReachNoApplicationInterface) {
    StartAgent();
    ComPtr<IKeyedClassFactory> factory;
    ASSERT_EQ(S_OK, CoGetClassObject(kAgentClassId, CLSCTX_LOCAL_SERVER, nullptr, IID_IKeyedClassFactory,
                                     factory.receiveVoid()));
    ComPtr<IRunningObjectTable> table;
    ComPtr<IMoniker> moniker;
    ComPtr<IUnknown> running;
    ASSERT_EQ(S_OK, GetRunningObjectTable(0, table.receive()));
    ASSERT_EQ(S_OK, CreateClassMoniker(kAgentClassId, moniker.receive()));
    ASSERT_EQ(S_OK, table->GetObject(moniker.get(), running.receive()));
    struct Row { const IID* iid; const char* name; };
    const Row rows[] = {{&IID_IMenuHandler, "IMenuHandler"}, {&IID_IAppControl, "IAppControl"},
                        {&IID_IAgentNotify, "IAgentNotify"}, {&IID_IDispatch, "IDispatch"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ComPtr<IUnknown> got;
        EXPECT_EQ(E_NOINTERFACE, CoGetClassObject(kAgentClassId, CLSCTX_LOCAL_SERVER, nullptr, *row.iid,
                                                  got.receiveVoid()));
        EXPECT_EQ(E_NOINTERFACE, factory->QueryInterface(*row.iid, got.receiveVoid()));
        EXPECT_EQ(E_NOINTERFACE, running->QueryInterface(*row.iid, got.receiveVoid()));
        EXPECT_FALSE(got);
        EXPECT_EQ(S_OK, GetRunningKeyedObject(kAgentClassId, *row.iid, got.receiveVoid())) << "the key still works";
    }
    factory.reset();
    running.reset();
    ShutDownThroughCom(GetProcessId(agent_.get()));
}

TEST_F(HostileInputTest, SharedValuesNamingFilesElsewhereAreRefused) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string outsideDir = std::string(temp) + "vd-hostile-outside";
    CreateDirectoryA(outsideDir.c_str(), nullptr);
    const std::string outside = outsideDir + "\\vdbastn.adf";
    ASSERT_TRUE(CopyFileA(suite_.File("vdbastn.adf").c_str(), outside.c_str(), FALSE));
    ASSERT_EQ(0, WriteAgentProtected("Custom", "AdfPath", REG_SZ, outside.c_str(), DWORD(outside.size() + 1)));
    // Honoured, this file would hide the store entry (105).
    const std::string share = vd::testing::PlantOnLoopbackShare("oemcfg.ini", "[Oem]\r\nShowStoreLink=0\r\n");
    ASSERT_FALSE(share.empty());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(share.c_str())) << "the share serves the file";
    ASSERT_EQ(0, WriteAgentProtected("SecurityNews\\OEM", "Content_File", REG_SZ, share.c_str(),
                                     DWORD(share.size() + 1)));

    StartAgent();
    EXPECT_TRUE(LogHas("Refused main definition '" + outside +
                       "': not inside the program folder outside its data folder; using vdbastn.adf."));
    EXPECT_TRUE(LogHas("Refused customization file '" + share + "': not on a fixed local drive."));
    ComPtr<IMenuHandler> handler;
    ASSERT_EQ(S_OK, GetRunningKeyedObject(kAgentClassId, IID_IMenuHandler, handler.receiveVoid()));
    LONG state = 3;
    EXPECT_EQ(S_OK, handler->QueryState(105, nullptr, &state));
    EXPECT_EQ(3, state) << "the store entry keeps its default";
    handler.reset();
    ShutDownThroughCom(GetProcessId(agent_.get()));
    vd::testing::RemoveTree(outsideDir);
}

std::string ProgramFilesFolder() {
    char path[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

std::string RegisteredServerCommand() {
    char value[MAX_PATH] = "";
    LONG size = sizeof value;
    RegQueryValueA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + kAgentClassText + "\\LocalServer32").c_str(), value,
                   &size);
    return value;
}

// The agent installed under a folder with a blank in its name, and a
// "C:\Program.exe" planted by someone else: activation starts the agent.
TEST(AgentActivation, APlantedProgramIsNotStartedInsteadOfTheAgent) {
    ASSERT_TRUE(RegisterAgentProxies());
    vd::testing::DeleteSuiteTree();
    const std::string planted = "C:\\Program.exe";
    const std::string plantedCalls = planted + ".calls";
    DeleteFileA(plantedCalls.c_str());
    ASSERT_TRUE(CopyFileA((vd::testing::BinDir() + "\\VdRecorder.exe").c_str(), planted.c_str(), FALSE));
    {
        AgentSuiteCopy suite(ProgramFilesFolder() + "\\VdHostile Test Suite");
        ASSERT_NE(std::string::npos, suite.dir().find(' '));
        Handle registration = suite.StartAgent("/RegServer");
        ASSERT_TRUE(registration);
        ASSERT_EQ(0u, WaitForExit(registration.get(), kStartMs));
        const std::string command = RegisteredServerCommand();
        EXPECT_TRUE(command.find(' ') == std::string::npos || command.front() == '"') << command;

        {
            vd::ComApartment com;
            ComPtr<IKeyedClassFactory> factory;
            const HRESULT activated = CoGetClassObject(kAgentClassId, CLSCTX_LOCAL_SERVER, nullptr,
                                                       IID_IKeyedClassFactory, factory.receiveVoid());
            EXPECT_EQ(S_OK, activated) << "activation started the agent from the registered path";
            factory.reset();
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(plantedCalls.c_str())) << "the planted program ran";
            if (SUCCEEDED(activated)) ShutDownThroughCom(0);
        }
        Handle unregistration = suite.StartAgent("/UnregServer");
        ASSERT_TRUE(unregistration);
        EXPECT_EQ(0u, WaitForExit(unregistration.get(), kStartMs));
    }
    DeleteFileA(planted.c_str());
    DeleteFileA(plantedCalls.c_str());
    vd::testing::DeleteSuiteTree();
}

}  // namespace
}  // namespace vd::agent
