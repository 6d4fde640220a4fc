#pragma once
// Names of the cases of a parameterised test, made from the case's own
// description (its `nome` member): letters and digits kept, anything else an
// underscore, so the description reads in the test's name.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace testsupport {

inline std::string nomeDoCaso(const char *descricao) {
  std::string nome;
  for (const char *p = descricao; *p; ++p)
    nome += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return nome;
}

template <class Caso>
std::string nomeDoCaso(const testing::TestParamInfo<Caso> &info) {
  return nomeDoCaso(info.param.nome);
}

} // namespace testsupport
