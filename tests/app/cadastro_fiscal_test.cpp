// The one reading of a product's tax record: what it answers for sound records of each regime, and
// the first fault of a broken one, with the box it names and the text the editor shows.
#include "app/cadastro_fiscal.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cadastro_fiscal::CadastroFiscal;
using cadastro_fiscal::Momento;
using cadastro_fiscal::Motivo;

// The business rules' bar-code check as the program hands it in, for the codes these tests use.
std::string gtinDeTeste(const std::string& gtin) {
  // A non-empty answer is the reason for refusing the code, which the fault text shows in
  // parentheses; an empty answer accepts it. The codes are looked up, not computed, so a code not
  // listed here passes.
  if (gtin == "7891000315508") return "dígito verificador";
  if (gtin == "0000000000000") return "só zeros";
  if (gtin == "2000000000008") return "prefixo de uso interno: use SEM GTIN";
  return "";
}

// A record every regime sells: CST 00 at 18 % under CRT 2 and 3, CSOSN 102 under CRT 1, national
// goods, PIS and COFINS 01 at their usual rates.
CadastroFiscal bom() {
  // The fields hold text as stored, not parsed numbers. Each test takes its own copy and breaks or
  // varies it, so this record must stay sound under CRT 1, 2 and 3, or unrelated cases would fail
  // on a fault they did not cause.
  CadastroFiscal p;
  // The short name, which is the one the longer messages quote, as in "O produto GRAXA tem CST
  // 10".
  p.DESCRICAO = "GRAXA";
  p.xProd = "Graxa de lítio 500 g";
  p.uCom = p.uTrib = "UN";
  // Numbers are written the pt-BR way, with a decimal comma: "12.5" would be refused as invalid.
  p.PRECO = "12,5";
  // A position in the CSOSN list, not the code itself: 1 is 101, 2 is 102, 5 is 202 and 9 is 500,
  // while 0 means nothing chosen. Writing "102" here is refused as an invalid situation.
  p.ICMS_CSON = "2";  // 102
  // Also a position, but here 0 is a real choice, CST 00. In the cases below 1 is CST 10, 2 is 20,
  // 9 is 60 and 13 is 90, the last one accepted; 14 is refused.
  p.ICMS_CST = "0";   // 00
  p.ICMS_orig = "0";
  p.ICMS_modBC = "3";
  p.ICMS_pICMS = "18";
  // Unlike the two ICMS lists, PIS and COFINS store the code itself: "01" reads as 1 and "49" as
  // 49.
  p.PIS_CST = "01";
  p.PIS_pPIS = "1,65";
  p.COFINSNT_CST = "01";
  p.COFINS_pCOFINS = "7,6";
  // The dots are dropped on reading, which leaves the eight digits 34031900.
  p.NCM = "3403.19.00";
  p.cEAN = p.cEANTrib = "7891000315507";
  return p;
}

// Reads a record with the test bar-code check. The default moment is `salvar`, the stricter one,
// which also judges the price and the substitution and credit codes.
cadastro_fiscal::Conferencia ler(const CadastroFiscal& p, int crt, Momento m = Momento::salvar) {
  return cadastro_fiscal::cadastroVendavel(p, crt, m, gtinDeTeste);
}

// One record is read under the three regimes to show that the regime picks the ICMS list: CRT 1
// reads the CSOSN, CRT 2 and 3 read the CST. The rest of the reading must come out the same.
TEST(CadastroFiscalTest, ASoundRecordOfEachRegimeReadsAsItsTaxes) {
  for (int crt : {1, 2, 3}) {
    SCOPED_TRACE(crt);
    const auto c = ler(bom(), crt);
    // The result converts to true when there is no fault. The text after it is evaluated only when
    // the assertion fails, which is when `falha` has something to point to.
    ASSERT_TRUE(c) << c.falha->texto;
    const auto& t = c.tributos;
    EXPECT_EQ(t.origem, 0);
    EXPECT_EQ(t.cstPIS, 1);
    EXPECT_EQ(t.cstCOFINS, 1);
    EXPECT_DOUBLE_EQ(t.pPIS, 1.65);
    EXPECT_DOUBLE_EQ(t.pCOFINS, 7.6);
    // The rate is kept both as a number and as pt-BR text, so both forms are checked.
    EXPECT_EQ(t.textoPPIS, "1,65");
    EXPECT_EQ(t.NCM, "34031900");
    EXPECT_EQ(t.cEAN, "7891000315507");
    if (crt == 1) {
      EXPECT_EQ(t.csosn, 2);
      // -1 marks a CST that does not apply. 0 could not serve, because it is the position of CST
      // 00.
      EXPECT_EQ(t.cst, -1);
      // A Simples Nacional item declares no ICMS of its own: the rate is not read.
      EXPECT_DOUBLE_EQ(t.pICMS, 0);
      // The record does store "18", so an empty text shows that the stored rate was left out
      // rather than read as zero.
      EXPECT_EQ(t.textoPICMS, "");
    } else {
      EXPECT_EQ(t.cst, 0);
      // Here 0 can mean no CSOSN, since position 0 of that list is no valid choice.
      EXPECT_EQ(t.csosn, 0);
      EXPECT_EQ(t.modbc, 3);
      EXPECT_DOUBLE_EQ(t.pICMS, 18);
      EXPECT_EQ(t.textoPICMS, "18");
    }
  }
}

// Each code of the table reads as its ordinal, each rate as the number and the pt-BR text stored.
TEST(CadastroFiscalTest, CodesAndRatesReadAsTheTableAndThePtBrNumberHaveThem) {
  // One variation of the sound record: the regime to read it under, the change to make, and the
  // check to run on the taxes that come back.
  struct Caso {
    int crt;
    std::function<void(CadastroFiscal&)> mudar;
    std::function<void(const cadastro_fiscal::Tributos&)> conferir;
  };
  // The edges worth knowing: CST 90 accepts a typed "0" but not a blank rate, and its text stays
  // "0". "18,00" comes back as "18". Spaces around a position are ignored, so " 9" is CST 60,
  // which needs the CEST given with it. PIS 04 and COFINS 49 go without a rate. An empty PIS list
  // under CRT 1 reads as 1 and passes without a rate, although a stored "01" with no rate is a
  // fault. "sem gtin" is trimmed and upper-cased.
  const std::vector<Caso> casos = {
      {3, [](CadastroFiscal& p) { p.ICMS_CST = "13"; p.ICMS_pICMS = "0"; },  // 90 at 0 %: a rate typed
       [](const auto& t) { EXPECT_EQ(t.cst, 13); EXPECT_EQ(t.textoPICMS, "0"); }},
      {3, [](CadastroFiscal& p) { p.ICMS_CST = " 9"; p.ICMS_pICMS = ""; p.CEST = "28.038.00"; },  // 60
       [](const auto& t) { EXPECT_EQ(t.cst, 9); EXPECT_EQ(t.CEST, "2803800"); EXPECT_EQ(t.textoPICMS, ""); }},
      {3, [](CadastroFiscal& p) { p.ICMS_CST = "2"; p.ICMS_pICMS = "18,00"; p.ICMS_pRedBC = "33,33"; },
       [](const auto& t) { EXPECT_EQ(t.textoPICMS, "18"); EXPECT_DOUBLE_EQ(t.pRedBC, 33.33); }},
      {1, [](CadastroFiscal& p) { p.ICMS_CSON = "10"; p.ICMS_orig = "8"; },
       [](const auto& t) { EXPECT_EQ(t.csosn, 10); EXPECT_EQ(t.origem, 8); }},
      {2, [](CadastroFiscal& p) { p.PIS_CST = "04"; p.PIS_pPIS = ""; p.COFINSNT_CST = "49"; p.COFINS_pCOFINS = ""; },
       [](const auto& t) { EXPECT_EQ(t.cstPIS, 4); EXPECT_EQ(t.cstCOFINS, 49); EXPECT_EQ(t.textoPPIS, ""); }},
      {3, [](CadastroFiscal& p) { p.PIS_CST = "2"; p.PIS_pPIS = "2,1"; p.IPI_pIPI = "100"; },
       [](const auto& t) { EXPECT_EQ(t.cstPIS, 2); EXPECT_DOUBLE_EQ(t.pIPI, 100); }},
      // Under the Simples Nacional an empty PIS or COFINS list reads as its first item.
      {1, [](CadastroFiscal& p) { p.PIS_CST = ""; p.PIS_pPIS = ""; p.COFINSNT_CST = ""; p.COFINS_pCOFINS = ""; },
       [](const auto& t) { EXPECT_EQ(t.cstPIS, 1); EXPECT_EQ(t.cstCOFINS, 1); }},
      {1, [](CadastroFiscal& p) { p.cEAN = " sem gtin "; p.cEANTrib = "Sem Gtin"; },
       [](const auto& t) { EXPECT_EQ(t.cEAN, "SEM GTIN"); EXPECT_EQ(t.cEANTrib, "SEM GTIN"); }},
  };
  for (size_t i = 0; i < casos.size(); ++i) {
    SCOPED_TRACE(i);
    // A fresh copy for each case, so that one change does not reach the next.
    CadastroFiscal p = bom();
    casos[i].mudar(p);
    const auto c = ler(p, casos[i].crt);
    // Stops before the check below when the record is refused, since its taxes would then mean
    // nothing.
    ASSERT_TRUE(c) << c.falha->texto;
    casos[i].conferir(c.tributos);
  }
}

// Cases differ from the sound record by the fields they change, so the fault reported can be
// traced to that change. Where two things are wrong, the expected column shows which is looked at
// first.
TEST(CadastroFiscalTest, TheFirstFaultNamesTheBoxWithTheEditorsText) {
  // The regime matters as much as the change: an empty PIS list is a fault under CRT 3, yet reads
  // as the first item under CRT 1.
  struct Caso {
    int crt;
    std::function<void(CadastroFiscal&)> mudar;
    // `coluna` is the name of the record's field, by which the box is found; `texto` is the whole
    // message, compared letter by letter, so a change of wording has to be made here too.
    std::string coluna, texto;
    // Kept apart from the text because one message can serve two reasons: an empty CST is
    // `semSituacao` and position 14 is `situacaoInvalida`, though both show the same words.
    Motivo motivo;
  };
  // A dot is taken as a thousands separator only where it fits: "1.65" is not a number, but
  // "1.800" is 1800 and so out of range. CST 20 needs a rate and then a base reduction strictly
  // between 0 and 100; with both wrong or only the rate at 0, the rate is named. The reduction is
  // read under CST 00 as well, so "abc" there is a fault. A CEST of " . " has no digits and counts
  // as missing, while "28" counts as malformed. With the same bad code in both bar-code fields,
  // cEAN is named before cEANTrib.
  const std::vector<Caso> casos = {
      {3, [](auto& p) { p.xProd = " "; }, "xProd", "Descrição do Produto: informe a descrição.", Motivo::semDescricao},
      {3, [](auto& p) { p.DESCRICAO = ""; }, "DESCRICAO", "Resumido: informe o nome resumido.", Motivo::semDescricao},
      {1, [](auto& p) { p.uCom = ""; }, "uCom", "Und Com: informe a unidade comercial.", Motivo::semUnidade},
      {1, [](auto& p) { p.uTrib = ""; }, "uTrib", "Und. Trib: informe a unidade tributável.", Motivo::semUnidade},
      {1, [](auto& p) { p.PRECO = "0"; }, "PRECO", "Preço de Venda: o preço deve ser maior que zero.", Motivo::preco},
      {3, [](auto& p) { p.PRECO = "-3"; }, "PRECO", "Preço de Venda: o preço deve ser maior que zero.", Motivo::preco},
      {3, [](auto& p) { p.PRECO = ""; }, "PRECO", "Preço de Venda: o preço deve ser maior que zero.", Motivo::preco},
      {3, [](auto& p) { p.PRECO = "12.5"; }, "PRECO", "Preço de Venda: valor inválido: '12.5'.", Motivo::preco},
      {3, [](auto& p) { p.ICMS_CST = ""; }, "ICMS_CST", "CST: escolha a situação tributária do ICMS (página ICMS).",
       Motivo::semSituacao},
      {2, [](auto& p) { p.ICMS_CST = "14"; }, "ICMS_CST", "CST: escolha a situação tributária do ICMS (página ICMS).",
       Motivo::situacaoInvalida},
      {3, [](auto& p) { p.ICMS_CST = "6"; }, "ICMS_CST",
       "Escolha a situação tributária: CST 45 não existe no leiaute 4.00.", Motivo::cstForaDoLeiaute},
      {3, [](auto& p) { p.ICMS_CST = "11"; }, "ICMS_CST",
       "Escolha a situação tributária: CST 80 não existe no leiaute 4.00.", Motivo::cstForaDoLeiaute},
      {3, [](auto& p) { p.ICMS_CST = "12"; }, "ICMS_CST",
       "Escolha a situação tributária: CST 81 não existe no leiaute 4.00.", Motivo::cstForaDoLeiaute},
      {1, [](auto& p) { p.ICMS_CSON = "0"; }, "ICMS_CSON",
       "CSOSN: escolha a situação tributária do Simples Nacional (página ICMS).", Motivo::semSituacao},
      {1, [](auto& p) { p.ICMS_CSON = ""; }, "ICMS_CSON",
       "CSOSN: escolha a situação tributária do Simples Nacional (página ICMS).", Motivo::semSituacao},
      {1, [](auto& p) { p.ICMS_CSON = "102"; }, "ICMS_CSON",
       "CSOSN: escolha a situação tributária do Simples Nacional (página ICMS).", Motivo::situacaoInvalida},
      {1, [](auto& p) { p.ICMS_orig = ""; }, "ICMS_orig", "Origem: escolha a origem da mercadoria (página ICMS).",
       Motivo::semSituacao},
      {3, [](auto& p) { p.ICMS_orig = "9"; }, "ICMS_orig", "Origem: escolha a origem da mercadoria (página ICMS).",
       Motivo::situacaoInvalida},
      {3, [](auto& p) { p.ICMS_CST = "1"; }, "ICMS_CST",
       "O produto GRAXA tem CST 10 (ICMS por substituição tributária), mas o cadastro não tem MVA nem alíquota do "
       "ICMS-ST: nenhuma venda (NFC-e ou NF-e) aceitaria este produto. Escolha outra situação tributária (60 se o "
       "ICMS-ST já foi retido na compra).",
       Motivo::substituicao},
      {1, [](auto& p) { p.ICMS_CSON = "5"; }, "ICMS_CSON",
       "O produto GRAXA tem CSOSN 202 (ICMS por substituição tributária), mas o cadastro não tem MVA nem alíquota do "
       "ICMS-ST: nenhuma venda (NFC-e ou NF-e) aceitaria este produto. Escolha outra situação tributária (500 se o "
       "ICMS-ST já foi retido na compra).",
       Motivo::substituicao},
      {1, [](auto& p) { p.ICMS_CSON = "1"; }, "ICMS_CSON",
       "O produto GRAXA tem CSOSN 101 (permite crédito), mas o cadastro não tem a alíquota de crédito do Simples "
       "Nacional. Use CSOSN 102.",
       Motivo::credito},
      // Rates: pt-BR numbers from 0 to 100 only.
      {3, [](auto& p) { p.ICMS_pICMS = "1.65"; }, "ICMS_pICMS", "Aliquota (ICMS): valor inválido: '1.65'.",
       Motivo::taxaNaoNumero},
      {3, [](auto& p) { p.ICMS_pICMS = "1e1"; }, "ICMS_pICMS", "Aliquota (ICMS): valor inválido: '1e1'.",
       Motivo::taxaNaoNumero},
      {3, [](auto& p) { p.ICMS_pICMS = "0x10"; }, "ICMS_pICMS", "Aliquota (ICMS): valor inválido: '0x10'.",
       Motivo::taxaNaoNumero},
      {3, [](auto& p) { p.ICMS_pICMS = "18%"; }, "ICMS_pICMS", "Aliquota (ICMS): valor inválido: '18%'.",
       Motivo::taxaNaoNumero},
      {3, [](auto& p) { p.ICMS_pICMS = "-1"; }, "ICMS_pICMS", "Aliquota (ICMS): a alíquota vai de 0 a 100: '-1'.",
       Motivo::taxaForaDoIntervalo},
      {3, [](auto& p) { p.ICMS_pICMS = "100,01"; }, "ICMS_pICMS",
       "Aliquota (ICMS): a alíquota vai de 0 a 100: '100,01'.", Motivo::taxaForaDoIntervalo},
      {3, [](auto& p) { p.ICMS_pICMS = "1.800"; }, "ICMS_pICMS",
       "Aliquota (ICMS): a alíquota vai de 0 a 100: '1.800'.", Motivo::taxaForaDoIntervalo},
      {3, [](auto& p) { p.ICMS_pICMS = ""; }, "ICMS_pICMS", "Aliquota (ICMS): o CST 00 cobra ICMS: informe a alíquota.",
       Motivo::taxaExigida},
      {3, [](auto& p) { p.ICMS_pICMS = "0,00"; }, "ICMS_pICMS",
       "Aliquota (ICMS): o CST 00 cobra ICMS: informe a alíquota.", Motivo::taxaExigida},
      {3, [](auto& p) { p.ICMS_CST = "2"; p.ICMS_pICMS = "0"; p.ICMS_pRedBC = "10"; }, "ICMS_pICMS",
       "Aliquota (ICMS): o CST 20 cobra ICMS: informe a alíquota.", Motivo::taxaExigida},
      {3, [](auto& p) { p.ICMS_CST = "8"; p.ICMS_pICMS = ""; }, "ICMS_pICMS",
       "Aliquota (ICMS): o CST 51 cobra ICMS: informe a alíquota.", Motivo::taxaExigida},
      {3, [](auto& p) { p.ICMS_CST = "13"; p.ICMS_pICMS = " "; }, "ICMS_pICMS",
       "Aliquota (ICMS): o CST 90 cobra ICMS: informe a alíquota.", Motivo::taxaExigida},
      {3, [](auto& p) { p.ICMS_CST = "2"; }, "ICMS_pRedBC",
       "ICMS perc BC: o CST 20 reduz a base: informe um percentual maior que 0 e menor que 100.",
       Motivo::reducaoExigida},
      {3, [](auto& p) { p.ICMS_CST = "2"; p.ICMS_pRedBC = "100"; }, "ICMS_pRedBC",
       "ICMS perc BC: o CST 20 reduz a base: informe um percentual maior que 0 e menor que 100.",
       Motivo::reducaoExigida},
      {3, [](auto& p) { p.ICMS_pRedBC = "abc"; }, "ICMS_pRedBC", "ICMS perc BC: valor inválido: 'abc'.",
       Motivo::taxaNaoNumero},
      {3, [](auto& p) { p.ICMS_pRedBC = "101"; }, "ICMS_pRedBC", "ICMS perc BC: o percentual vai de 0 a 100: '101'.",
       Motivo::taxaForaDoIntervalo},
      {3, [](auto& p) { p.PIS_CST = ""; }, "PIS_CST", "CST PIS: escolha a situação tributária do PIS (página PIS).",
       Motivo::semSituacao},
      {2, [](auto& p) { p.COFINSNT_CST = ""; }, "COFINSNT_CST",
       "CST COFINS: escolha a situação tributária da COFINS (página COFINS).", Motivo::semSituacao},
      {1, [](auto& p) { p.PIS_CST = "03"; }, "PIS_CST", "CST PIS: escolha a situação tributária do PIS (página PIS).",
       Motivo::situacaoInvalida},
      {1, [](auto& p) { p.PIS_pPIS = "1.65"; }, "PIS_pPIS", "Percentual (PIS): valor inválido: '1.65'.",
       Motivo::taxaNaoNumero},
      {1, [](auto& p) { p.PIS_pPIS = ""; }, "PIS_pPIS", "Percentual (PIS): a situação 01 cobra PIS: informe a alíquota.",
       Motivo::taxaExigida},
      {3, [](auto& p) { p.COFINSNT_CST = "02"; p.COFINS_pCOFINS = "0"; }, "COFINS_pCOFINS",
       "Percentual (COFINS): a situação 02 cobra COFINS: informe a alíquota.", Motivo::taxaExigida},
      {3, [](auto& p) { p.COFINS_pCOFINS = "7,6%"; }, "COFINS_pCOFINS", "Percentual (COFINS): valor inválido: '7,6%'.",
       Motivo::taxaNaoNumero},
      {1, [](auto& p) { p.IPI_pIPI = "100,5"; }, "IPI_pIPI", "Percentual (IPI): a alíquota vai de 0 a 100: '100,5'.",
       Motivo::taxaForaDoIntervalo},
      {3, [](auto& p) { p.CEST = "28"; }, "CEST", "CEST inválido: '28' (são 7 dígitos).", Motivo::cest},
      {3, [](auto& p) { p.ICMS_CST = "9"; }, "CEST",
       "O produto GRAXA tem CST 60 (substituição tributária): informe o CEST do produto.", Motivo::cest},
      {1, [](auto& p) { p.ICMS_CSON = "9"; p.CEST = " . "; }, "CEST",
       "O produto GRAXA tem CSOSN 500 (substituição tributária): informe o CEST do produto.", Motivo::cest},
      {3, [](auto& p) { p.NCM = ""; }, "NCM", "NCM: informe o NCM da mercadoria (8 dígitos).", Motivo::ncm},
      {3, [](auto& p) { p.NCM = "9608"; }, "NCM", "NCM inválido: '9608' (são 8 dígitos).", Motivo::ncm},
      {1, [](auto& p) { p.NCM = "0000.00.00"; }, "NCM", "NCM inválido: '0000.00.00' (não é NCM de mercadoria).",
       Motivo::ncm},
      {1, [](auto& p) { p.NCM = "00101000"; }, "NCM", "NCM inválido: '00101000' (capítulo 00 não existe).",
       Motivo::ncm},
      {1, [](auto& p) { p.NCM = "77011000"; }, "NCM", "NCM inválido: '77011000' (capítulo 77 não existe).",
       Motivo::ncm},
      {3, [](auto& p) { p.NCM = "98011000"; }, "NCM", "NCM inválido: '98011000' (capítulo 98 não existe).",
       Motivo::ncm},
      {3, [](auto& p) { p.cEAN = "7891000315508"; }, "cEAN",
       "Código de barras inválido: 7891000315508 (dígito verificador).", Motivo::gtin},
      {1, [](auto& p) { p.cEAN = "SEM GTIN"; p.cEANTrib = " 0000000000000 "; }, "cEANTrib",
       "Código de barras inválido: 0000000000000 (só zeros).", Motivo::gtin},
      {1, [](auto& p) { p.cEAN = p.cEANTrib = "2000000000008"; }, "cEAN",
       "Código de barras inválido: 2000000000008 (prefixo de uso interno: use SEM GTIN).", Motivo::gtin},
  };
  for (const Caso& c : casos) {
    // Labels a failure with the expected message, which tells the cases apart better than an index
    // would.
    SCOPED_TRACE(c.texto);
    CadastroFiscal p = bom();
    c.mudar(p);
    const auto r = ler(p, c.crt);
    // Must be an ASSERT, not an EXPECT: the lines below read through `falha`, which a sound record
    // does not have.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.falha->coluna, c.coluna);
    EXPECT_EQ(r.falha->texto, c.texto);
    EXPECT_EQ(r.falha->motivo, c.motivo);
  }
}

// The price belongs to "Salvar"; the substitution and credit codes are left at the sale to the
// roads' own words. Everything else is read alike.
TEST(CadastroFiscalTest, TheSaleLeavesThePriceAndTheSubstitutionAndCreditCodesToItsRoads) {
  // Each entry is refused when saving and accepted at the sale. A price of "x" passes there too,
  // so the price is not even parsed as a number at that moment.
  const std::vector<std::pair<int, std::function<void(CadastroFiscal&)>>> soAoSalvar = {
      {3, [](auto& p) { p.PRECO = "0"; }},
      {1, [](auto& p) { p.PRECO = "x"; }},
      {3, [](auto& p) { p.ICMS_CST = "3"; }},   // 30
      {1, [](auto& p) { p.ICMS_CSON = "4"; }},  // 201
      {1, [](auto& p) { p.ICMS_CSON = "1"; }},  // 101
  };
  for (const auto& [crt, mudar] : soAoSalvar) {
    CadastroFiscal p = bom();
    mudar(p);
    // Checked on the same record as the sale below, so the moment is the single difference between
    // the two answers.
    EXPECT_FALSE(ler(p, crt, Momento::salvar));
    const auto venda = ler(p, crt, Momento::venda);
    EXPECT_TRUE(venda) << venda.falha->texto;
  }
  CadastroFiscal p = bom();
  // The NCM is not among the things left to the sale, so without one the record is refused at this
  // moment as well.
  p.NCM = "";
  const auto venda = ler(p, 3, Momento::venda);
  ASSERT_FALSE(venda);
  // The sale wraps the editor's own fault text between the product's name and the advice to
  // correct the record, so the wording of the fault exists in one place.
  EXPECT_EQ(cadastro_fiscal::msgNaVenda("GRAXA", *venda.falha),
            "O produto GRAXA não pode ser vendido como está cadastrado: NCM: informe o NCM da mercadoria (8 dígitos). "
            "Corrija o cadastro do produto.");
}

TEST(CadastroFiscalTest, ABarCodeIsNeverLeftUncheckedWithoutTheRulesCheck) {
  CadastroFiscal p = bom();
  // The bar code in this record is a sound one, yet a missing check function raises an error
  // instead of letting it pass unexamined. It is a logic_error, not a fault, because the caller is
  // wrong and not the product.
  EXPECT_THROW(cadastro_fiscal::cadastroVendavel(p, 3, Momento::salvar, nullptr), std::logic_error);
  // Both fields must change, as either one holding a code would still need the check. "SEM GTIN"
  // declares that there is no code, so the function is not needed and a null one is accepted.
  p.cEAN = p.cEANTrib = "SEM GTIN";
  EXPECT_TRUE(cadastro_fiscal::cadastroVendavel(p, 3, Momento::salvar, nullptr));
}

}  // namespace
