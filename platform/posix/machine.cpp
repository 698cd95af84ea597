#include "platform/machine.h"

#include <sys/statvfs.h>

#include <fstream>

namespace tavren::platform {

namespace {

constexpr std::size_t kGuidMaxBytes = 127; // the size the Windows value is read with

std::string firstLine(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    if (line.size() > kGuidMaxBytes) line.resize(kGuidMaxBytes);
    return line;
}

} // namespace

std::string machineGuid() {
    // systemd's file, and the older D-Bus copy that some systems still keep only.
    std::string id = firstLine("/etc/machine-id");
    if (id.empty()) id = firstLine("/var/lib/dbus/machine-id");
    return id;
}

bool systemVolumeSerial(std::uint32_t& serial) {
    struct statvfs info {};
    if (::statvfs("/", &info) != 0) return false;
    serial = static_cast<std::uint32_t>(info.f_fsid & 0xFFFFFFFFu);
    return true;
}

} // namespace tavren::platform
