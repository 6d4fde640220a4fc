/*
 * Pins the error family: messages come back unchanged, and a handler for a base type also receives
 * the types derived from it. Handlers rely on this order of catching.
 */
#include <gtest/gtest.h>

#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/vocabulary/fyxo_dfe_exception_no_private_key.h"
#include "fiscal/vocabulary/fyxo_nfe_exception.h"

namespace fiscal {
namespace {

TEST(EFyxoDFeException, CarriesItsMessageUnchanged) {
  EXPECT_STREQ(EFyxoDFeException("").what(), "");
  EXPECT_STREQ(EFyxoDFeException("", 0).what(), "");
  const std::string msg = "Não encontrei inicio do URI: aspas inicial";
  EXPECT_EQ(EFyxoDFeException(msg).what(), msg);
  // The second argument must not alter the message. One side is made a std::string because two
  // plain char pointers would be compared by address, not by content.
  EXPECT_EQ(EFyxoDFeException(msg, 1).what(), std::string(EFyxoDFeException(msg, 2).what()));
}

TEST(EFyxoDFeException, IsCaughtAsTheFamilyError) {
  try {
    throw EFyxoDFeException("falhou");
  } catch (const EFyxoException& e) {
    EXPECT_STREQ(e.what(), "falhou");
  }
  EXPECT_THROW(throw EFyxoDFeException("x"), std::runtime_error);
}

TEST(EFyxoDFeException, FamilyErrorsDeriveFromIt) {
  try {
    throw EFyxoNFeException("Certificado não informado", 0);
  } catch (const EFyxoDFeException& e) {
    EXPECT_STREQ(e.what(), "Certificado não informado");
  }
  EXPECT_THROW(
      throw EFyxoDFeExceptionNoPrivateKey("Certificado não permite Exportar Chave Privada."),
      EFyxoDFeException);
}

}  // namespace
}  // namespace fiscal
