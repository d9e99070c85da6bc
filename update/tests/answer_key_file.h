#pragma once
// Signed answers in tests: the program folder's key file made from the
// loopback server's throw-away keys (tools/update_server_ctl.sh makes k1 and
// k2 when it starts), and the scenario entry that makes the server sign.
#include <windows.h>
#include <shlwapi.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/settings.h"
#include "support/testing/testkit.h"
#include "update/answer_verifier.h"
#include "update/tests/loopback_server.h"

namespace vd::testing {

// The key file line of one of the server's keys.
inline std::string AnswerKeyLine(const char* id) {
    std::ifstream file(ServerDir() + "/keys/" + id + ".line");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The key file beside the running program (and VdCheck) for a test's length.
class AnswerKeyFile {
public:
    explicit AnswerKeyFile(const std::vector<const char*>& ids, const std::string& more = std::string()) {
        std::ofstream file(Path(), std::ios::binary | std::ios::trunc);
        file << "# throw-away keys of the loopback server\n";
        for (const char* id : ids) file << AnswerKeyLine(id);
        file << more;
    }
    ~AnswerKeyFile() { DeleteFileA(Path().c_str()); }
    AnswerKeyFile(const AnswerKeyFile&) = delete;
    AnswerKeyFile& operator=(const AnswerKeyFile&) = delete;
    static std::string Path() { return BinDir() + "\\" + kAnswerKeyFileName; }
};

// The scenario's "sign" entry: answers signed with the private key `key`
// under the key id `id`; `forgePath` (when given) answered as `forge` says.
inline std::string SignEntry(const char* key, const char* id, const std::string& forgePath = std::string(),
                             const char* forge = nullptr) {
    const char* dir = getenv("VD_UPDATE_SERVER_DIR");
    std::string entry = std::string("\"sign\": {\"key\": \"") + (dir ? dir : "") + "/keys/" + key + ".pem\", \"id\": \"" +
                        id + "\"";
    if (forge) entry += ", \"forge\": {\"" + forgePath + "\": \"" + forge + "\"}";
    return entry + "}";
}

// The Nonce field a request carried, as the server recorded it; empty when none.
inline std::string RecordedNonce(const std::string& request) {
    const std::string field = "[\"Nonce\", \"";
    const size_t at = request.find(field);
    return at == std::string::npos ? std::string() : request.substr(at + field.size(), kNonceLength);
}

// Forgets a result log, so that a table's row sees only its own lines.
inline void ClearResultLog(const char* category) {
    char path[MAX_PATH];
    AgentKeyPath(category, path, sizeof(path));
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, path);
}

}  // namespace vd::testing
