/*
 * Builds the work list for one ping run. QueueUpdates finds the agent's folder from the server
 * path of its registered COM class; if that fails, nothing is queued. In schedule mode it then
 * adds the news and alert handler names, followed by each definition file in the App subfolder, in
 * lowercase. If at least one application was accepted, the suite's definition is added with
 * ASYNCHRONOUS priority only. Otherwise it is added with plain AddItem, and the caller learns of
 * this through suiteQueued.
 */
#include "update/queue_fill.h"

#include <windows.h>

#include <cstring>

#include "interfaces/suite_classes.h"
#include "support/owners.h"
#include "support/resource_module.h"
#include "update/update_log.h"

namespace vd {

namespace {

// Lowercases the string's own bytes in place with CharLowerBuffA, so every path queued from here
// uses one spelling; an empty string is returned as is.
std::string Lowered(std::string text) {
    if (!text.empty()) CharLowerBuffA(&text[0], DWORD(text.size()));
    return text;
}

// Every "App\*.adf" in the order the file system gives them; the number added.
int QueueApplications(UpdateQueue& queue, const std::string& agentDirectory) {
    WIN32_FIND_DATAA found;
    // The search covers only .adf files in the App subfolder. When no file matches or the folder
    // is missing, the handle is invalid, which is logged and counted as zero applications.
    FindHandle search(FindFirstFileA((agentDirectory + "\\App\\*.adf").c_str(), &found));
    if (!search) {
        UpdateLogLine("CServerPing::_QueueUpdates:  No ADF files found under vandrelnet\\agent\\app");
        return 0;
    }
    int added = 0;
    do {
        // Entries that match the pattern but are directories are skipped and not counted.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::string path = Lowered(agentDirectory + "\\App\\" + found.cFileName);
        // Only items the queue accepts are counted. If every definition is refused, the count is 0
        // and the caller queues the suite as if no application were installed.
        if (queue.AddItem(path.c_str()) >= 0) {
            ++added;
            UpdateLog("CServerPing::_QueueUpdates:  UpdateQueue::AddItem succeeded for ADFFile:  %s", path.c_str());
        } else {
            UpdateLog("CServerPing::_QueueUpdates: UpdateQueue::AddItem returned -1 for ADFFile:  %s", path.c_str());
        }
    } while (FindNextFileA(search.get(), &found));
    return added;
}

}  // namespace

// Cuts the server path at its last backslash, so "C:\X\AGENT\agent.dll" gives "C:\X\AGENT". An
// unregistered class or a path without a backslash gives an empty result.
std::string AgentDirectory() {
    char server[MAX_PATH] = "";
    if (!ServerPathOfClass(kAgentClassText, server, sizeof(server))) return std::string();
    char* slash = strrchr(server, '\\');
    if (!slash) return std::string();
    *slash = '\0';
    return server;
}

std::string SuiteDefinitionPath(const std::string& agentDirectory) {
    return Lowered(agentDirectory + "\\vdbastn.adf");
}

std::string QueueUpdates(UpdateQueue& queue, bool scheduleMode, bool* suiteQueued) {
    const std::string agentDirectory = AgentDirectory();
    if (agentDirectory.empty()) {
        UpdateLogLine("CServerPing::_QueueUpdates failed to get agent directory. No items added to the update queue");
        return agentDirectory;
    }
    if (scheduleMode) {
        UpdateLogLine("CServerPing::_QueueUpdates:  schedule mode, adding News handler");
        queue.AddItem("NewsPing");
        UpdateLogLine("CServerPing::_QueueUpdates:  schedule mode, adding alert handler");
        queue.AddItem("AlertPing");
    }
    const std::string suite = SuiteDefinitionPath(agentDirectory);
    // With at least one application accepted, the suite goes in with ASYNCHRONOUS priority only,
    // and *suiteQueued is left unchanged even when that add succeeds.
    if (QueueApplications(queue, agentDirectory) > 0) {
        UpdateLogLine("CServerPing::_QueueUpdates: Atleast one app is installed, trying to include ONLY async handler "
                      "of agent to the Q");
        if (queue.AddItemWithPriority(suite.c_str(), ASYNCHRONOUS) >= 0)
            UpdateLogLine("CServerPing::_QueueUpdates added agent's ASYNCHORONOUS handler ALONE to the list");
        else
            UpdateLog("CServerPing::_QueueUpdates: UpdateQueue::AddItemWithPriority returned -1 for ADFFile:  %s",
                      suite.c_str());
        return agentDirectory;
    }
    UpdateLogLine("CServerPing::_QueueUpdates: NO app is installed, trying to add agent's sync and async handlers to "
                  "the Q");
    // Only this branch sets *suiteQueued, and only after a successful add; a null pointer is
    // allowed and simply skipped.
    if (queue.AddItem(suite.c_str()) >= 0) {
        if (suiteQueued) *suiteQueued = true;
        UpdateLogLine("CServerPing::_QueueUpdates: NO app is installed, INCLUDING ZPT ADF to UpdateQueue upfront");
    } else {
        UpdateLogLine("CServerPing::_QueueUpdates: NO app is installed, But FAILED to Add ZPT ADF file to Q");
    }
    return agentDirectory;
}

}  // namespace vd
