#include "net/TrustedAuthorities.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>

namespace net {

namespace {

// The system's whole store, in one file, is well under a megabyte.
constexpr std::uintmax_t maxAuthorityFileBytes = 4 * 1024 * 1024;

struct FreeBio {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

struct FreeInfos {
    void operator()(STACK_OF(X509_INFO) * infos) const { sk_X509_INFO_pop_free(infos, X509_INFO_free); }
};

}  // namespace

std::string trustedAuthorityProblem(const std::string& file) {
    std::error_code failed;
    const std::uintmax_t bytes = std::filesystem::file_size(file, failed);
    if (failed) return "cannot read " + file + ": " + failed.message();
    if (bytes > maxAuthorityFileBytes) return file + " is too large for a file of certificate authorities";

    const std::unique_ptr<BIO, FreeBio> in(BIO_new_file(file.c_str(), "r"));
    if (!in) {
        ERR_clear_error();
        return "cannot read " + file;
    }
    // The same reader as the TLS connection's: every PEM block of the file, certificates among them.
    const std::unique_ptr<STACK_OF(X509_INFO), FreeInfos> infos(PEM_X509_INFO_read_bio(in.get(), nullptr, nullptr, nullptr));
    ERR_clear_error();
    int certificates = 0;
    if (infos)
        for (int i = 0; i < sk_X509_INFO_num(infos.get()); ++i)
            if (sk_X509_INFO_value(infos.get(), i)->x509 != nullptr) ++certificates;
    if (certificates == 0) return file + " holds no certificate in PEM form (-----BEGIN CERTIFICATE-----)";
    return {};
}

}  // namespace net
