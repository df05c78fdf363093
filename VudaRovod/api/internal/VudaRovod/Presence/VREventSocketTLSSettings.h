// What a TLS start on the run-loop socket applies: the peer to verify, the authorities to trust,
// and for the accepting side its own certificate.
#pragma once

#include <string>
#include <vector>

struct VREventSocketTLSSettings {
    // The name (or numeric address) the peer's certificate must carry. Empty: the host the
    // socket connected to by name.
    std::string peerName;
    // Trust the system's certificate store (besides the authority files).
    bool trustsSystemStore = false;
    // PEM files of further authorities to trust (a test authority, say).
    std::vector<std::string> authorityFiles;
    // The accepting side: its PEM certificate chain and key. The client side presents none.
    bool isServer = false;
    std::string certificateFile;
    std::string privateKeyFile;

    // Nothing set at all: a TLS start with these is ignored.
    bool isEmpty() const
    {
        return peerName.empty() && !trustsSystemStore && authorityFiles.empty() && !isServer &&
               certificateFile.empty() && privateKeyFile.empty();
    }
};
