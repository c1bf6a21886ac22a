/*
 * Builds a small certificate authority setup by running openssl through shell() and hands out the
 * resulting file paths. The first call to certificates() does all the work inside a static
 * initialiser, and later calls return the same object. Files live in a per-process scratch folder
 * that is removed at normal exit. The paths are filled in even when openssl fails, so a test has
 * to check made before using them.
 */
#pragma once
// Throw-away certificates for the tests' TLS servers, made once per test run with openssl:
// a CA the client is told to trust, one it is not, and server certificates signed by each.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/Server.h"

namespace fb::test {

namespace fs = std::filesystem;

struct Certificates {
    fs::path dir, ca, localhost, localhostKey, otherHost, otherHostKey, strangerSigned, strangerKey;
    bool made = false;
};

inline const Certificates& certificates() {
    static const Certificates c = [] {
        Certificates k;
        k.dir = scratchDir("test-certs");
        auto p = [&](const char* name) { return (k.dir / name).string(); };
        const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        auto makeCa = [&](const std::string& name) {
            return shell("openssl req -x509" + key + " -keyout " + p((name + ".key").c_str()) + " -out " +
                         p((name + ".pem").c_str()) + " -days 2 -subj '/CN=" + name +
                         "' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
        };
        auto makeServer = [&](const std::string& name, const std::string& host, const std::string& ca) {
            // Signing reads these extensions back through -extfile, so the file must be written
            // and closed first; the temporary stream closes at the end of this statement.
            std::ofstream(p((name + ".ext").c_str()))
                << "subjectAltName=DNS:" << host << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
            return shell("openssl req" + key + " -keyout " + p((name + ".key").c_str()) + " -out " +
                         p((name + ".csr").c_str()) + " -subj '/CN=" + host + "'") &&
                   shell("openssl x509 -req -in " + p((name + ".csr").c_str()) + " -CA " + p((ca + ".pem").c_str()) +
                         " -CAkey " + p((ca + ".key").c_str()) + " -CAcreateserial -days 2 -out " +
                         p((name + ".pem").c_str()) + " -extfile " + p((name + ".ext").c_str()));
        };
        // Order matters: signing needs the CA's .pem and .key, and && stops at the first failure.
        // "otherhost" has a trusted issuer but the wrong name for localhost, while "stranger" has
        // the right name but an untrusted issuer, so each isolates one reason for rejection.
        k.made = makeCa("trusted-ca") && makeCa("stranger-ca") && makeServer("localhost", "localhost", "trusted-ca") &&
                 makeServer("otherhost", "mail.other.example", "trusted-ca") &&
                 makeServer("stranger", "localhost", "stranger-ca");
        k.ca = p("trusted-ca.pem");
        k.localhost = p("localhost.pem");
        k.localhostKey = p("localhost.key");
        k.otherHost = p("otherhost.pem");
        k.otherHostKey = p("otherhost.key");
        k.strangerSigned = p("stranger.pem");
        k.strangerKey = p("stranger.key");
        return k;
    }();
    // Constructed after c and therefore destroyed before it, so the folder path is still valid
    // when the destructor reads it.
    static const struct Cleanup {
        ~Cleanup() { fs::remove_all(certificates().dir); }
    } cleanup;
    return c;
}

}  // namespace fb::test
