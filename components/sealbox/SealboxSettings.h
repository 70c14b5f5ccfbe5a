#pragma once
// The component's own settings file, Sealbox.ini beside Sealbox.so:
//
//   [ServerBaseAddress]
//   Https=https://<host>/Pellavine/
//   Http=http://<host>/Pellavine/
//   UseHttp=0        ; 1 takes the HTTP form (for a server on this machine); HTTPS otherwise
//   CallerToken=...  ; the token the server expects before it runs a procedure
//
// There is no built-in host: without the file both forms are empty.
#include <string>

namespace sealbox {

struct SealboxSettings {
    std::string httpsBaseAddress;
    std::string httpBaseAddress;
    bool useHttp = false;
    std::string callerToken;
};

// A missing file gives empty settings; an unreadable one raises.
SealboxSettings ReadSealboxSettings(const std::string& folder);

} // namespace sealbox
