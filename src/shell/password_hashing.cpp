// crypt(3) of the access password, the same on every system: crypt_r, which
// libxcrypt and the browser's C library both have. A failure is a null
// pointer or a string that begins with '*', which a hash never does
// (libxcrypt gives either, as it was configured); both give the empty result.
#include <crypt.h>

#include <cstring>
#include <memory>

#include "shell/password_hashing.h"

namespace zor {

std::string SystemCrypt(std::string_view phrase, const std::string& setting) {
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    std::string input(phrase);
    const char* out = crypt_r(input.c_str(), setting.c_str(), data.get());
    std::string result = (out != nullptr && out[0] != '*') ? std::string(out) : std::string();
    explicit_bzero(input.data(), input.size());
    explicit_bzero(data.get(), sizeof(crypt_data));
    return result;
}

}  // namespace zor
