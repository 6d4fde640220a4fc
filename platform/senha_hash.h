#pragma once
// The users' passwords as the database keeps them: a salted slow hash, never the password itself.
// Every backup, the free query's account and anyone who reads the table see only this text:
//
//   $pbkdf2-sha256$<rounds>$<salt>$<hash>
//
// PBKDF2 with HMAC-SHA256 (on OpenSSL's SHA-256, the same bytes as its PKCS5_PBKDF2_HMAC), 16
// random bytes of salt (OpenSSL's RAND_bytes) for each password stored, a 32-byte hash; salt and
// hash in base64 without padding. The rounds are written in the text, so a hash made
// with fewer rounds than today's still checks. Checking a password compares the whole hash in
// constant time, and letter case counts.

#include <string>

namespace platform::senha {

// Rounds for a password stored today: the cost of one guess for whoever holds a copy of the table.
// Each login pays it once (bench_records login measures it).
inline constexpr int kRodadas = 600000;

// The stored text of `senha`, with a fresh random salt: the same password stored twice gives two
// different texts. Throws std::runtime_error when the system gives no random bytes.
std::string gerarHash(const std::string& senha, int rodadas = kRodadas);

// True when `guardado` is a stored text of this form and `senha` is its password, exactly. Anything
// else stored (an empty column, a password kept in clear by an older version, a damaged text) is
// never accepted.
bool confere(const std::string& senha, const std::string& guardado);

// True when `guardado` has the form of a stored text (the prefix, rounds, salt and hash readable).
bool ehHash(const std::string& guardado);

// The prefix every stored text starts with.
inline constexpr const char* kPrefixo = "$pbkdf2-sha256$";

}  // namespace platform::senha
