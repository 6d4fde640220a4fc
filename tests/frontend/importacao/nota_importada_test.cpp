// The number forms and code conversions of the import tables, and the key of a read note.
#include "frontend/importacao/nota_importada.h"

#include <gtest/gtest.h>

#include "app/codigos_fiscais.h"

#include "fiscal/nfe/nfe.h"

namespace {

using platform::Currency;

TEST(NotaImportadaTest, NumbersAreWrittenInTheirFormsWithTheDecimalComma) {
  const struct {
    std::string obtido, esperado;
  } casos[] = {
      {importacao::dinheiro(Currency::fromRaw(129332800)), "12933,28"},
      {importacao::dinheiro(Currency::fromRaw(43111000)), "4311,1"},
      {importacao::dinheiro(Currency::fromInt(864)), "864"},
      {importacao::dinheiro(Currency::fromRaw(-500)), "-0,05"},
      {importacao::dinheiro(Currency::fromRaw(1)), "0,0001"},
      {importacao::duasCasas(30), "30,00"},
      {importacao::duasCasas(3.525), "3,53"},
      {importacao::quantidade(3), "3,00"},
      {importacao::quantidade(0.345), "0,345"},
      {importacao::quantidade(1.2345), "1,2345"},
      {importacao::valorUnitario(10.2345), "10,2345"},
      {importacao::valorUnitario(0.0000000001), "0,0000000001"},
      {importacao::valorUnitario(18.9), "18,90"},
  };
  for (const auto& c : casos) EXPECT_EQ(c.obtido, c.esperado);
  EXPECT_DOUBLE_EQ(importacao::numero("0,345"), 0.345);
  EXPECT_DOUBLE_EQ(importacao::numero(""), 0.0);
  EXPECT_DOUBLE_EQ(importacao::numero("abc"), 0.0);
}

// The sale price is written and read back in one form, the plain decimal text with a point; any
// other text reads as no price at all, never as another number.
TEST(NotaImportadaTest, TheSalePriceIsReadBackInTheFormItIsWritten) {
  for (double v : {0.0, 0.02, 15.5, 28.35, 1000000.0, 1234567.89, 0.1234567891})
    EXPECT_EQ(importacao::valorVenda(importacao::textoValorVenda(v)), std::optional<double>(v)) << v;
  EXPECT_EQ(importacao::textoValorVenda(1000000), "1000000");
  EXPECT_EQ(importacao::textoValorVenda(12.05), "12.05");
  const struct {
    const char* texto;
    std::optional<double> valor;
  } casos[] = {{"12.05", 12.05}, {" 15.5 ", 15.5}, {"", 0.0},           {"3", 3.0},
               {"12,05", {}},    {"1.234,5", {}},  {"1e+06", {}},       {"abc", {}},
               {"12.05x", {}},   {"inf", {}},      {"nan", {}}};
  for (const auto& c : casos) EXPECT_EQ(importacao::valorVenda(c.texto), c.valor) << c.texto;
  // A number past what a double holds is no price.
  EXPECT_EQ(importacao::valorVenda("1" + std::string(400, '0')), std::nullopt);
}

TEST(NotaImportadaTest, LayoutCodesBecomeTheValuesTheTableOfTaxCodesStores) {
  const struct {
    std::string (*converter)(const std::string&);
    const char* codigo;
    const char* gravado;
  } casos[] = {
      {importacao::ordinalCST, "00", "0"},    {importacao::ordinalCST, "10", "1"},
      {importacao::ordinalCST, "41", "5"},    {importacao::ordinalCST, "45", "6"},
      {importacao::ordinalCST, "50", "7"},    {importacao::ordinalCST, "60", "9"},
      {importacao::ordinalCST, "81", "12"},   {importacao::ordinalCST, "90", "13"},
      {importacao::ordinalCST, "", ""},       {importacao::ordinalCST, "7", ""},
      // The fuels' single-phase codes are no ICMS situation of a product's record: nothing is
      // stored rather than a number the lists would read as another code.
      {importacao::ordinalCST, "02", ""},     {importacao::ordinalCST, "61", ""},
      {importacao::ordinalCSOSN, "101", "1"}, {importacao::ordinalCSOSN, "500", "9"},
      {importacao::ordinalCSOSN, "900", "10"}, {importacao::ordinalCSOSN, "", ""},
      {importacao::ordinalOrigem, "0", "0"},  {importacao::ordinalOrigem, "3", "3"},
      {importacao::ordinalOrigem, "8", "8"},  {importacao::ordinalOrigem, "9", ""},
      {importacao::ordinalModBC, "3", "3"},   {importacao::ordinalModBC, "0", "0"},
  };
  for (const auto& c : casos) EXPECT_EQ(c.converter(c.codigo), c.gravado) << c.codigo;
  // Every code of the table is stored as the table stores it, and read back as that code.
  for (const auto& c : codigos_fiscais::kCST) {
    EXPECT_EQ(importacao::ordinalCST(std::string(c.codigo)), std::to_string(c.ordinal)) << c.codigo;
    EXPECT_EQ(codigos_fiscais::porGravado(codigos_fiscais::kCST, importacao::ordinalCST(std::string(c.codigo))), &c);
  }
  for (const auto& c : codigos_fiscais::kCSOSN) {
    if (!c.codigo.empty()) {
      EXPECT_EQ(codigos_fiscais::porGravado(codigos_fiscais::kCSOSN, importacao::ordinalCSOSN(std::string(c.codigo))), &c);
    }
  }
  for (const auto& c : codigos_fiscais::kOrigem)
    EXPECT_EQ(codigos_fiscais::porGravado(codigos_fiscais::kOrigem, importacao::ordinalOrigem(std::string(c.codigo))), &c);
}

TEST(NotaImportadaTest, TheKeyIsTheProtocolsOrElseTheDigitsOfTheId) {
  fiscal::nfe::NFe n;
  n.infNFe.ID = "NFe35240561585865000151551010000456781234567892";
  EXPECT_EQ(importacao::chaveDaNota(n), "35240561585865000151551010000456781234567892");
  n.procNFe.chNFe = "35240561585865000151551010000456781234567899";
  EXPECT_EQ(importacao::chaveDaNota(n), "35240561585865000151551010000456781234567899");
}

}  // namespace
