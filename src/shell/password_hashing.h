// What the access password needs of the system: crypt(3) and a check that
// may be cut short. crypt_r is the same call everywhere
// (password_hashing.cpp); the rest has two implementations, one per build:
// libxcrypt and a child process on a Linux system
// (password_hashing_libxcrypt.cpp), the C library in the program itself in
// a web page (password_hashing_libc.cpp).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zor {

// True when this system checks hashes of the method `hash` begins with
// ("$y$" yescrypt, "$6$" SHA-512 crypt), whatever follows.
bool SystemChecksMethod(std::string_view hash);
// True when the system's crypt(3) takes the setting as it is: a method it
// checks, with parameters and a salt of that method's form.
bool SystemTakesSetting(const std::string& setting);
// crypt(3) of the phrase with the setting (a hash, or a new setting); empty
// on failure. Leaves no copy of the phrase behind.
std::string SystemCrypt(std::string_view phrase, const std::string& setting);
// A new setting with a fresh random salt for the method ("$y$", "$6$");
// nothing when the system cannot make one.
std::optional<std::string> SystemNewSetting(std::string_view method);

// The result of `work`, or nothing when it took longer than `limit`.
// `pollBreak` is called about every 10 ms while it runs where the work can
// run aside (a child process, which is killed when it throws); where it
// cannot, the work runs to its end and is judged by the time it took.
std::optional<std::string> RunWithTimeLimit(const std::function<std::string()>& work,
                                            std::chrono::milliseconds limit,
                                            const std::function<void()>& pollBreak);

}  // namespace zor
