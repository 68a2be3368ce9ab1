#pragma once
// The few pieces of cryptography the server needs, from OpenSSL's libcrypto.
#include <string>
#include <string_view>

// Lowercase hex of the SHA-256 of `data`.
std::string Sha256Hex(std::string_view data);
// `bytes` random bytes from the system's generator, as lowercase hex.
std::string RandomHex(size_t bytes);
// Equal texts, in a time that depends only on their lengths.
bool ConstantTimeEquals(std::string_view a, std::string_view b);
