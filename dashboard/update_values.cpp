#include "dashboard/update_values.h"

#include "support/settings.h"

namespace vd::dash {

namespace {

DWORD ReadDword(const char* sub, const char* name, DWORD defaultValue) {
    DWORD value = defaultValue;
    return ReadAgentProtectedDword(sub, name, &value) == ERROR_SUCCESS ? value : defaultValue;
}

LONG WriteDword(const char* sub, const char* name, DWORD value) {
    return WriteAgentProtected(sub, name, REG_DWORD, &value, sizeof(value));
}

}  // namespace

DWORD ReadAutoCheck() { return ReadDword("Update", "AutoCheckUpd", 3); }

LONG WriteAutoCheck(DWORD value) { return WriteDword("Update", "AutoCheckUpd", value); }

AlertValues ReadAlertValues() {
    AlertValues values;
    values.display = ReadDword("Alert", "DisplaySecurityAlert", 1);
    if (values.display > 1) {
        values.display = 1;
        WriteDword("Alert", "DisplaySecurityAlert", 1);
    }
    values.securitySound = ReadDword("Alert", "PlaySecurityAlertSound", 1);
    values.updateSound = ReadDword("Alert", "PlayUpdateAlertSound", 1);
    return values;
}

LONG WriteAlertValues(const AlertValues& values) {
    LONG status = WriteDword("Alert", "DisplaySecurityAlert", values.display);
    const LONG second = WriteDword("Alert", "PlaySecurityAlertSound", values.securitySound);
    const LONG third = WriteDword("Alert", "PlayUpdateAlertSound", values.updateSound);
    if (!status) status = second;
    if (!status) status = third;
    return status;
}

}  // namespace vd::dash
