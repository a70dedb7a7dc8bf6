// The texts of decryption errors; callers compare the wrong-password text byte for
// byte to decide whether to ask for the password again.
#include "io/crypto/decrypt_error.h"

namespace zorv::io {

std::string decrypt_error_text(const DecryptError& error) {
    switch (error.kind) {
    case DecryptErrorKind::WrongPassword:
        return "the password is not correct";
    case DecryptErrorKind::Cancelled:
        return "cancelled";
    case DecryptErrorKind::Message:
        break;
    }
    return "unsupported encryption: " + error.message;
}

}  // namespace zorv::io
