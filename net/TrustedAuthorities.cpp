/*
 * Tells whether a certificate authority file can serve by reading it under a size bound, parsing
 * the text in memory with OpenSSL and counting the certificates found.
 */
#include "net/TrustedAuthorities.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstddef>
#include <memory>

#include "engine/ProfileFile.h"

namespace net {

namespace {

// The system's whole store, in one file, is well under a megabyte.
constexpr std::size_t maxAuthorityFileBytes = 4 * 1024 * 1024;

struct FreeBio {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

// Frees the entries along with the stack; freeing the stack alone would leak each X509_INFO.
struct FreeInfos {
    void operator()(STACK_OF(X509_INFO) * infos) const { sk_X509_INFO_pop_free(infos, X509_INFO_free); }
};

}  // namespace

std::string trustedAuthorityProblem(const std::string& file) {
    const engine::ProfileFileRead read = engine::readProfileFile(file, maxAuthorityFileBytes);
    if (read.outcome == engine::ProfileFileRead::Outcome::missing) return "cannot read " + file + ": it does not exist";
    if (read.outcome == engine::ProfileFileRead::Outcome::refused) return "cannot use " + file + ": " + read.reason;

    // The BIO reads the text in place without copying it, so `read` must outlive `in`.
    const std::unique_ptr<BIO, FreeBio> in(BIO_new_mem_buf(read.text.data(), static_cast<int>(read.text.size())));
    if (!in) {
        ERR_clear_error();
        return "cannot read " + file;
    }
    // The same reader as the TLS connection's: every PEM block of the file, certificates among them.
    const std::unique_ptr<STACK_OF(X509_INFO), FreeInfos> infos(PEM_X509_INFO_read_bio(in.get(), nullptr, nullptr, nullptr));
    // OpenSSL's error queue belongs to the thread: an entry left here could be taken for a failure
    // of a later TLS call.
    ERR_clear_error();
    int certificates = 0;
    // A failed parse gives null and leaves the count at 0. Entries may hold just a key or a
    // revocation list, so a file with one private key also counts 0.
    if (infos)
        for (int i = 0; i < sk_X509_INFO_num(infos.get()); ++i)
            if (sk_X509_INFO_value(infos.get(), i)->x509 != nullptr) ++certificates;
    if (certificates == 0) return file + " holds no certificate in PEM form (-----BEGIN CERTIFICATE-----)";
    return {};
}

}  // namespace net
