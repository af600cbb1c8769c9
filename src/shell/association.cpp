// The per-user ".er" file type, all under HKEY_CURRENT_USER\Software\Classes:
//
//   .er                                 (default)        = "Schemora.Schema"
//   .er\OpenWithProgids                 "Schemora.Schema"  REG_NONE, no data
//   Schemora.Schema                     (default)        = "Schema E-R di Schemora"
//   Schemora.Schema                     "Schemora"       = ASSOCIATION_VERSION
//   Schemora.Schema\DefaultIcon         (default)        = <module path>,-2
//   Schemora.Schema\shell\open\command  (default)        = "<module path>" "%1"
//
// Four of them are compared at every start; the shell is notified only after a rewrite.
#include "shell/association.h"

#include "launcher/primitives.h"

#include <windows.h>
#include <shlobj.h>

const DWORD MODULE_PATH_CAPACITY = 2048;
const uint32_t OPEN_COMMAND_CAPACITY = 2064;
const uint32_t ICON_REFERENCE_CAPACITY = 2056;
const DWORD READ_BUFFER_BYTES = 4128;

const wchar_t* const KEY_EXTENSION = L"Software\\Classes\\.er";
const wchar_t* const KEY_OPEN_WITH = L"Software\\Classes\\.er\\OpenWithProgids";
const wchar_t* const KEY_PROGID = L"Software\\Classes\\Schemora.Schema";
const wchar_t* const KEY_ICON = L"Software\\Classes\\Schemora.Schema\\DefaultIcon";
const wchar_t* const KEY_COMMAND = L"Software\\Classes\\Schemora.Schema\\shell\\open\\command";
const wchar_t* const PROGID = L"Schemora.Schema";

// Exact comparison: a REG_SZ (an expandable text does not count, whatever it expands to) holding
// the same code units and one terminator, so nothing after an embedded NUL goes unseen.
static bool userValueEquals(const wchar_t* keyPath, const wchar_t* valueName, const wchar_t* expected) {
    wchar_t value[READ_BUFFER_BYTES / sizeof(wchar_t)];
    DWORD size = READ_BUFFER_BYTES;
    DWORD type = REG_NONE;
    if (RegGetValueW(HKEY_CURRENT_USER, keyPath, valueName, RRF_RT_REG_SZ | RRF_NOEXPAND, &type, value, &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    uint64_t bytes = (wideLength(expected) + 1) * sizeof(wchar_t);
    return type == REG_SZ && size == bytes && compareBytes(value, expected, bytes) == 0;
}

void writeUserRegistryValue(const wchar_t* keyPath, const wchar_t* valueName, bool isText, const wchar_t* text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    if (isText) {
        RegSetValueExW(key, valueName, 0, REG_SZ, (const BYTE*)text, (DWORD)((wideLength(text) + 1) * sizeof(wchar_t)));
    } else {
        RegSetValueExW(key, valueName, 0, REG_NONE, nullptr, 0);
    }
    RegCloseKey(key);
}

void refreshFileAssociation() {
    wchar_t modulePath[MODULE_PATH_CAPACITY];
    DWORD length = GetModuleFileNameW(nullptr, modulePath, MODULE_PATH_CAPACITY);
    if (length == 0 || length >= MODULE_PATH_CAPACITY) return;

    wchar_t command[OPEN_COMMAND_CAPACITY];
    wchar_t icon[ICON_REFERENCE_CAPACITY];
    if (!joinWide(command, OPEN_COMMAND_CAPACITY, L"\"", modulePath) ||
        !joinWide(command, OPEN_COMMAND_CAPACITY, command, L"\" \"%1\"") ||
        !joinWide(icon, ICON_REFERENCE_CAPACITY, modulePath, L",-2")) {
        return;
    }

    if (userValueEquals(KEY_COMMAND, nullptr, command) && userValueEquals(KEY_EXTENSION, nullptr, PROGID) &&
        userValueEquals(KEY_ICON, nullptr, icon) && userValueEquals(KEY_PROGID, L"Schemora", ASSOCIATION_VERSION)) {
        return;
    }

    writeUserRegistryValue(KEY_EXTENSION, nullptr, true, PROGID);
    writeUserRegistryValue(KEY_OPEN_WITH, PROGID, false, nullptr);
    writeUserRegistryValue(KEY_PROGID, nullptr, true, L"Schema E-R di Schemora");
    writeUserRegistryValue(KEY_PROGID, L"Schemora", true, ASSOCIATION_VERSION);
    writeUserRegistryValue(KEY_ICON, nullptr, true, icon);
    writeUserRegistryValue(KEY_COMMAND, nullptr, true, command);
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}
