/*
 * Reads two values that identify the machine: the installation's GUID from the registry and the
 * serial number of volume C.
 */
#include "platform/machine.h"

#include <windows.h>

namespace tavren::platform {

std::string machineGuid() {
    HKEY key = nullptr;
    // Asks for the 64-bit registry view, since a 32-bit process would otherwise be redirected to a
    // separate branch.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Cryptography", 0,
                      KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return {};
    char value[128] = {};
    DWORD size = sizeof value - 1; // at most 127 bytes, and room for a terminating zero
    DWORD type = 0;
    const LONG result =
        RegQueryValueExA(key, "MachineGuid", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    // Registry strings need not be stored with their terminating zero, so one is added at the size
    // read, kept within the array.
    value[size < sizeof value ? size : sizeof value - 1] = '\0';
    return value;
}

bool systemVolumeSerial(std::uint32_t& serial) {
    DWORD number = 0;
    if (!GetVolumeInformationA("C:\\", nullptr, 0, &number, nullptr, nullptr, nullptr, 0))
        return false;
    // Written on success only; after a failure the caller's value is unchanged.
    serial = number;
    return true;
}

} // namespace tavren::platform
