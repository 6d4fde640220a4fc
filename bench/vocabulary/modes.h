#pragma once
// The modes of bench_vocabulary; each reads its own arguments and standard input.

#include <iosfwd>
#include <span>
#include <string_view>

namespace bench {

using Mode = int (*)(std::span<char*> args, std::istream& in, std::ostream& out, std::ostream& err);

// Lines "KIND<TAB>STATE<TAB>VALUE" in, one "OK" or message line out; timings on `err`.
int validateMode(std::span<char*> args, std::istream& in, std::ostream& out, std::ostream& err);
// Writes N sample lines for validateMode (valid and invalid documents of every kind).
int sampleMode(std::span<char*> args, std::istream& in, std::ostream& out, std::ostream& err);

// 43-digit key bodies in, one full 44-digit key (body and check digit) out per line; timings on
// `err`. A line that is not 43 digits answers "Corpo de chave inválido: " and the line.
int keyMode(std::span<char*> args, std::istream& in, std::ostream& out, std::ostream& err);
// Writes N 43-digit key bodies for keyMode (NF-e and NFC-e, CNPJ and CPF issuers).
int keySampleMode(std::span<char*> args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace bench
