// The file is opened once without write or delete sharing and stays open from the check until
// it has been started, so it cannot be rewritten or replaced in between. The check is the
// system's Authenticode verification (generic action, no user interface, no online revocation)
// followed by the signing certificate's subject against the publisher chosen at build time.
#include "platform/trust.h"

#include <windows.h>
// After windows.h, whose types they use.
#include <shellapi.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#ifndef TAVREN_UPDATER_PUBLISHER
#error "TAVREN_UPDATER_PUBLISHER (the signing certificate's common name) is set by the build"
#endif

namespace tavren::platform {

namespace {

std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    const int length =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// The common name of the certificate that signed the file the verification state describes.
std::string signerName(HANDLE stateData) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(stateData);
    if (provider == nullptr) return {};
    CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
    if (signer == nullptr || signer->csCertChain == 0 || signer->pasCertChain == nullptr ||
        signer->pasCertChain[0].pCert == nullptr)
        return {};
    char name[512] = {};
    const DWORD length =
        CertGetNameStringA(signer->pasCertChain[0].pCert, CERT_NAME_ATTR_TYPE, 0,
                           const_cast<char*>(szOID_COMMON_NAME), name, sizeof name);
    return length > 1 ? std::string(name) : std::string();
}

bool authenticodeFromPublisher(const std::string& path, HANDLE file) {
    const std::wstring widePath = widen(path);
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = widePath.c_str();
    fileInfo.hFile = file;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    const bool fromPublisher =
        status == ERROR_SUCCESS && signerName(data.hWVTStateData) == TAVREN_UPDATER_PUBLISHER;
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return fromPublisher;
}

} // namespace

void TrustedProgram::release() {
    if (held_ != kNone) CloseHandle(reinterpret_cast<HANDLE>(held_));
    held_ = kNone;
    path_.clear();
}

bool checkPublisher(const std::string& path, TrustedProgram& program) {
    program.release();
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    if (GetFileType(file) != FILE_TYPE_DISK || !authenticodeFromPublisher(path, file)) {
        CloseHandle(file);
        return false;
    }
    program.path_ = path;
    program.held_ = reinterpret_cast<std::intptr_t>(file);
    return true;
}

bool startTrusted(const TrustedProgram& program, const std::vector<std::string>& arguments,
                  void* owner) {
    if (!program.valid()) return false;
    // The parameter text the updater has always read: switches bare, values in double quotes,
    // each after a space, as they are.
    std::string parameters;
    for (const std::string& argument : arguments) {
        parameters += ' ';
        if (argument.rfind("--", 0) == 0)
            parameters += argument;
        else
            parameters += '"' + argument + '"';
    }
    HWND window = static_cast<HWND>(owner);
    auto started = [&](const char* verb) {
        return reinterpret_cast<INT_PTR>(ShellExecuteA(window, verb, program.path().c_str(),
                                                       parameters.c_str(), nullptr,
                                                       SW_SHOWNORMAL)) > 32;
    };
    if (started("runas")) return true;
    return started("open");
}

} // namespace tavren::platform
