// The menu figure: the agent's menu model built from its main definition and
// 50 application definitions (discovery, icon-state entries, merging),
// against a bare parse of the same files with the XML document class, in
// alternating rounds inside one process.
#include "menu_bench.h"

#include <cstdio>
#include <string>
#include <vector>

#include "adf/adf.h"
#include "agent_state.h"
#include "menu_build.h"
#include "rounds.h"
#include "support/owners.h"
#include "support/wide_text.h"

namespace vd::bench {

namespace {

constexpr int kApplications = 50;
constexpr int kParsesPerRound = 5;

bool WriteText(const std::string& path, const std::string& text) {
    Handle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), text.data(), DWORD(text.size()), &written, nullptr) &&
           written == text.size();
}

// An application definition like the suite's own: one placement with a few
// entries, a separator and a link, and an icon state.
std::string ApplicationDefinition(int n) {
    char clsid[64];
    snprintf(clsid, sizeof(clsid), "{3B8F6A42-91C7-4D2E-A5F0-6E2C81B9%04X}", n);
    const std::string name = "Bench Tool " + std::to_string(n);
    return "<?xml version=\"1.0\"?>\r\n<APPLICATION name=\"" + name + "\" clsid=\"" + clsid +
           "\" hasiconstate=\"1\">\r\n  <MENUS>\r\n    <PLACEMENT path=\"" + name + "\" text=\"" + name +
           "\">\r\n      <MITEM text=\"Scan Now\" id=\"1\"/>\r\n      <MITEM text=\"Options\" id=\"2\"/>\r\n"
           "      <MITEM text=\"Show Status\" id=\"3\"/>\r\n      <SEPARATOR/>\r\n"
           "      <MITEM text=\"Home Page\" action=\"url\" actiondata=\"http://127.0.0.1:9/\"/>\r\n"
           "    </PLACEMENT>\r\n  </MENUS>\r\n</APPLICATION>\r\n";
}

bool PrepareFolder(const std::string& folder, const std::string& mainDefinition, std::vector<std::string>* files) {
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\App").c_str(), nullptr);
    const std::string main = folder + "\\vdbastn.adf";
    if (!CopyFileA(mainDefinition.c_str(), main.c_str(), FALSE)) return false;
    files->push_back(main);
    for (int n = 0; n < kApplications; ++n) {
        const std::string path = folder + "\\App\\bench" + std::to_string(n) + ".adf";
        if (!WriteText(path, ApplicationDefinition(n))) return false;
        files->push_back(path);
    }
    return true;
}

bool BareParse(const std::string& path) {
    ComPtr<IXMLDocument> document;
    if (FAILED(CoCreateInstance(CLSID_XMLDocument, nullptr, CLSCTX_ALL, IID_IXMLDocument, document.receiveVoid())))
        return false;
    Bstr url(SysAllocString(Widen(("file://" + path).c_str()).c_str()));
    ComPtr<IXMLElement> root;
    return url && SUCCEEDED(document->put_URL(url.get())) && SUCCEEDED(document->get_root(root.receive())) && root;
}

bool TimeMenuBuild(agent::AgentState& state, size_t expectedItems, double* ms) {
    const double start = Now();
    for (int i = 0; i < kParsesPerRound; ++i) {
        ComPtr<adf::MenuModel> model(adf::MenuModel::Create());
        if (!model || !agent::BuildAgentMenu(state, model.get()) || model->items().size() < expectedItems)
            return false;
    }
    *ms = (Now() - start) * 1000 / kParsesPerRound;
    return true;
}

bool TimeBareParse(const std::vector<std::string>& files, double* ms) {
    const double start = Now();
    for (int i = 0; i < kParsesPerRound; ++i)
        for (const std::string& file : files)
            if (!BareParse(file)) return false;
    *ms = (Now() - start) * 1000 / kParsesPerRound;
    return true;
}

}  // namespace

int RunMenuBench(int rounds, const std::string& folder, const std::string& mainDefinition) {
    ComApartment apartment;
    std::vector<std::string> files;
    if (!PrepareFolder(folder, mainDefinition, &files)) {
        fprintf(stderr, "cannot write the definitions into %s\n", folder.c_str());
        return 1;
    }
    agent::AgentState& state = agent::Agent();
    lstrcpynA(state.programDir, folder.c_str(), sizeof(state.programDir));
    Rounds menu{"menu from 50 definitions", "ms", {}, {}};
    double ms = 0, baseMs = 0;
    if (!TimeMenuBuild(state, kApplications, &ms) || !TimeBareParse(files, &baseMs)) {
        fprintf(stderr, "the menu could not be built from %s\n", folder.c_str());
        return 1;
    }
    for (int i = 0; i < rounds; ++i) {
        const bool menuFirst = i % 2 == 0;
        if (menuFirst && !TimeMenuBuild(state, kApplications, &ms)) return 1;
        if (!TimeBareParse(files, &baseMs)) return 1;
        if (!menuFirst && !TimeMenuBuild(state, kApplications, &ms)) return 1;
        menu.Add(ms, baseMs);
    }
    menu.Report();
    return 0;
}

}  // namespace vd::bench
