#pragma once
// Walks a whole code table through its converters, both ways, and checks rows typed from the
// published layout against it: the walk alone takes its expectations from the table, so only the
// typed rows catch a wrong row.

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

#include "fiscal/vocabulary/code_table.h"
#include "platform/text.h"

namespace fiscal::testing {

// Every row's code reads (in any letter case) as the member of the LAST row with that code, with
// ok set; a code without a row reads as the first row's member with ok cleared.
template <typename E, size_t N, typename StrTo>
void caminharLeitura(const char* nome, const CodeRow<E> (&rows)[N], StrTo deTexto) {
  SCOPED_TRACE(nome);
  for (const auto& row : rows) {
    E esperado = row.value;
    for (const auto& outra : rows)
      if (platform::equalsIgnoreCase(outra.code, row.code)) esperado = outra.value;
    for (const std::string& codigo :
         {std::string(row.code), platform::lower(row.code), platform::upper(row.code)}) {
      bool ok = false;
      EXPECT_EQ(static_cast<int>(deTexto(ok, codigo)), static_cast<int>(esperado))
          << "code \"" << codigo << "\"";
      EXPECT_TRUE(ok) << "code \"" << codigo << "\"";
    }
  }
  bool ok = true;
  EXPECT_EQ(static_cast<int>(deTexto(ok, "?x?")), static_cast<int>(rows[0].value));
  EXPECT_FALSE(ok);
}

// Every member of the table writes as the code of the LAST row holding it; of the `membros`
// members of the enumeration exactly those in `semLinha` have no row, and they write "".
template <typename E, size_t N, typename ToStr>
void caminharEscrita(const char* nome, const CodeRow<E> (&rows)[N], ToStr paraTexto, int membros,
                     const std::set<int>& semLinha) {
  SCOPED_TRACE(nome);
  for (const auto& row : rows) {
    std::string_view escrito;
    for (const auto& outra : rows)
      if (outra.value == row.value) escrito = outra.code;
    EXPECT_EQ(paraTexto(row.value), escrito) << "member " << static_cast<int>(row.value);
  }
  for (int ordinal = 0; ordinal < membros; ++ordinal) {
    bool temLinha = false;
    for (const auto& row : rows) temLinha = temLinha || static_cast<int>(row.value) == ordinal;
    EXPECT_EQ(temLinha, semLinha.count(ordinal) == 0) << "member " << ordinal;
    if (!temLinha) {
      EXPECT_EQ(paraTexto(static_cast<E>(ordinal)), "") << "member " << ordinal;
    }
  }
}

// A converter pair over one table.
template <typename E, size_t N, typename ToStr, typename StrTo>
void caminharTabela(const char* nome, const CodeRow<E> (&rows)[N], ToStr paraTexto, StrTo deTexto,
                    int membros, const std::set<int>& semLinha = {}) {
  caminharLeitura(nome, rows, deTexto);
  caminharEscrita(nome, rows, paraTexto, membros, semLinha);
}

// A row as the layout publishes it: code and member.
template <typename E>
struct Linha {
  const char* codigo;
  E membro;
};

// Each typed row's code reads as its member with ok set (in any letter case) and, unless
// `somenteLeitura`, its member writes as the code; a code without a row reads as `primeiro`, the
// member the layout puts in the first row, with ok cleared.
template <typename E, typename StrTo>
void conferirLeitura(const char* nome, E primeiro, std::initializer_list<Linha<E>> linhas,
                     StrTo deTexto) {
  SCOPED_TRACE(nome);
  for (const auto& l : linhas) {
    for (const std::string& codigo : {std::string(l.codigo), platform::lower(l.codigo)}) {
      bool ok = false;
      EXPECT_EQ(static_cast<int>(deTexto(ok, codigo)), static_cast<int>(l.membro))
          << "code \"" << codigo << "\"";
      EXPECT_TRUE(ok) << "code \"" << codigo << "\"";
    }
  }
  bool ok = true;
  EXPECT_EQ(static_cast<int>(deTexto(ok, "?x?")), static_cast<int>(primeiro));
  EXPECT_FALSE(ok);
}

template <typename E, typename ToStr, typename StrTo>
void conferirLinhas(const char* nome, E primeiro, std::initializer_list<Linha<E>> linhas,
                    ToStr paraTexto, StrTo deTexto) {
  conferirLeitura(nome, primeiro, linhas, deTexto);
  SCOPED_TRACE(nome);
  for (const auto& l : linhas)
    EXPECT_EQ(paraTexto(l.membro), l.codigo) << "member " << static_cast<int>(l.membro);
}

}  // namespace fiscal::testing
