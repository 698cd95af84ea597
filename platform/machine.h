// What identifies this computer to the diagnostic relay, read from the system: its installation
// identifier and its system volume's serial number. Neither ever leaves the machine as it is;
// the relay only sees a salted hash of them.
#pragma once

#include <cstdint>
#include <string>

namespace tavren::platform {

// The system's installation identifier, at most 127 bytes, without a trailing line end: Windows
// the MachineGuid of the local machine's Cryptography key (64-bit view); Linux /etc/machine-id,
// else /var/lib/dbus/machine-id. Empty when it cannot be read.
std::string machineGuid();

// The serial number of the system volume: Windows that of "C:\"; Linux the low 32 bits of the
// root file system's id (statvfs "/"). False when it cannot be read.
bool systemVolumeSerial(std::uint32_t& serial);

} // namespace tavren::platform
