/*
 * Pins down how enum members of the fiscal vocabulary become layout codes and how codes become
 * members again. Tables are handed to shared walking helpers together with their conversion
 * functions, and literal rows typed out here hold the same functions to fixed codes. Readers
 * report through a bool passed first and return a fallback member when a code has no row, so that
 * flag is what separates a match from a miss. ICMS CST departs from the pattern with one table for
 * writing and another for reading. Schema names take another path: they are matched against member
 * names, and a miss throws.
 */
#include "fiscal/vocabulary/conversao.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fiscal/vocabulary/conversao_tables.h"
#include "table_walk.h"

namespace fiscal {
namespace {

using testing::caminharEscrita;
using testing::caminharLeitura;
using testing::caminharTabela;
using testing::conferirLeitura;
using testing::conferirLinhas;

TEST(ConversaoGeral, EveryPairReadsItsWholeTableBothWays) {
  caminharTabela("TpImp", tabelas::TpImp, TpImpToStr, StrToTpImp, 6);
  caminharTabela("TpEmis", tabelas::TpEmis, TpEmisToStr, StrToTpEmis, 9);
  caminharTabela("TpAmb", tabelas::TpAmb, TpAmbToStr, StrToTpAmb, 2);
  caminharTabela("ProcEmi", tabelas::ProcEmi, procEmiToStr, StrToprocEmi, 4);
  caminharTabela("TpNF", tabelas::TpNF, tpNFToStr, StrToTpNF, 2);
  caminharTabela("IndIEDest", tabelas::IndIEDest, indIEDestToStr, StrToindIEDest, 3);
  caminharTabela("IndIncentivo", tabelas::IndIncentivo, indIncentivoToStr, StrToindIncentivo, 2);
  caminharTabela("RegTribISSQN", tabelas::RegTribISSQN, RegTribISSQNToStr, StrToRegTribISSQN, 7);
  caminharTabela("TpIntegra", tabelas::TpIntegra, tpIntegraToStr, StrTotpIntegra, 3);
  caminharTabela("IndicadorEx", tabelas::IndicadorEx, TIndicadorExToStr, StrToTIndicadorEx, 3);
  caminharTabela("Orig", tabelas::Orig, OrigToStr, StrToOrig, 11);
  // The closing 33 agrees with the numbering checked further down, where pis99 has the value 32
  // and members count from zero.
  caminharTabela("CSTPIS", tabelas::CSTPIS, CSTPISToStr, StrToCSTPIS, 33);
  caminharTabela("CSTCOFINS", tabelas::CSTCOFINS, CSTCOFINSToStr, StrToCSTCOFINS, 33);
  caminharTabela("CSOSNIcms", tabelas::CSOSNIcms, CSOSNIcmsToStr, StrToCSOSNIcms, 11);
}

TEST(ConversaoGeral, PublishedRowsOfEveryTable) {
  // The first row (what an unknown code reads as), the last, and rows in between, irregular ones
  // above all, as the layout publishes them.
  conferirLinhas("TpImp", tiSemGeracao,
                 {{"0", tiSemGeracao}, {"1", tiRetrato}, {"3", tiSimplificado}, {"4", tiNFCe},
                  {"5", tiMsgEletronica}},
                 TpImpToStr, StrToTpImp);
  conferirLinhas("TpEmis", teNormal,
                 {{"1", teNormal}, {"2", teContingencia}, {"5", teFSDA}, {"6", teSVCAN},
                  {"8", teSVCSP}, {"9", teOffLine}},
                 TpEmisToStr, StrToTpEmis);
  conferirLinhas("TpAmb", taProducao, {{"1", taProducao}, {"2", taHomologacao}}, TpAmbToStr,
                 StrToTpAmb);
  conferirLinhas("ProcEmi", peAplicativoContribuinte,
                 {{"0", peAplicativoContribuinte}, {"1", peAvulsaFisco},
                  {"3", peContribuinteAplicativoFisco}},
                 procEmiToStr, StrToprocEmi);
  conferirLinhas("TpNF", tnEntrada, {{"0", tnEntrada}, {"1", tnSaida}}, tpNFToStr, StrToTpNF);
  // Codes jump from 2 to 9 here, so a member's position cannot stand in for its code.
  conferirLinhas("IndIEDest", inContribuinte,
                 {{"1", inContribuinte}, {"2", inIsento}, {"9", inNaoContribuinte}},
                 indIEDestToStr, StrToindIEDest);
  conferirLinhas("IndIncentivo", iiSim, {{"1", iiSim}, {"2", iiNao}}, indIncentivoToStr,
                 StrToindIncentivo);
  conferirLinhas("RegTribISSQN", RTISSNenhum,
                 {{"0", RTISSNenhum}, {"1", RTISSMicroempresaMunicipal},
                  {"3", RTISSSociedadeProfissionais}, {"5", RTISSMEI}, {"6", RTISSMEEPP}},
                 RegTribISSQNToStr, StrToRegTribISSQN);
  conferirLinhas("TpIntegra", tiNaoInformado,
                 {{"", tiNaoInformado}, {"1", tiPagIntegrado}, {"2", tiPagNaoIntegrado}},
                 tpIntegraToStr, StrTotpIntegra);
  // "1" is listed ahead of "0", and the fallback is tieNenhum, so an unknown code does not turn
  // into a plain no.
  conferirLinhas("IndicadorEx", tieNenhum, {{"", tieNenhum}, {"1", tieSim}, {"0", tieNao}},
                 TIndicadorExToStr, StrToTIndicadorEx);
  // The fallback is oeNacional, a real origin, and not oeVazio. A caller that ignores the flag
  // would take a bad code for national goods.
  conferirLinhas("Orig", oeNacional,
                 {{"0", oeNacional}, {"1", oeEstrangeiraImportacaoDireta},
                  {"3", oeNacionalConteudoImportacaoSuperior40},
                  {"5", oeNacionalConteudoImportacaoInferiorIgual40},
                  {"7", oeEstrangeiraAdquiridaBrasilSemSimilar},
                  {"8", oeNacionalConteudoImportacaoSuperior70}, {"9", oeReservadoParaUsoFuturo},
                  {"", oeVazio}},
                 OrigToStr, StrToOrig);
  // The chosen rows sit at the edges of the runs 01-09, 49-56, 60-67, 70-75 and 98-99. With no
  // gaps inside them they hold 9 + 8 + 8 + 6 + 2 = 33 codes, the figure given to caminharTabela
  // for this table.
  conferirLinhas("CSTPIS", pis01,
                 {{"01", pis01}, {"09", pis09}, {"49", pis49}, {"50", pis50}, {"56", pis56},
                  {"60", pis60}, {"67", pis67}, {"70", pis70}, {"75", pis75}, {"98", pis98},
                  {"99", pis99}},
                 CSTPISToStr, StrToCSTPIS);
  conferirLinhas("CSTCOFINS", cof01,
                 {{"01", cof01}, {"09", cof09}, {"49", cof49}, {"50", cof50}, {"56", cof56},
                  {"60", cof60}, {"67", cof67}, {"70", cof70}, {"75", cof75}, {"98", cof98},
                  {"99", cof99}},
                 CSTCOFINSToStr, StrToCSTCOFINS);
  conferirLinhas("CSOSNIcms", csosnVazio,
                 {{"", csosnVazio}, {"101", csosn101}, {"103", csosn103}, {"203", csosn203},
                  {"300", csosn300}, {"400", csosn400}, {"500", csosn500}, {"900", csosn900}},
                 CSOSNIcmsToStr, StrToCSOSNIcms);
  // ICMS CST: the rows both tables share; the five that differ are checked above.
  conferirLinhas("CSTICMS", cstVazio,
                 {{"", cstVazio}, {"00", cst00}, {"20", cst20}, {"41", cst41}, {"45", cst45},
                  {"51", cst51}, {"81", cst81}, {"90", cst90}, {"SN", cstICMSSN}, {"02", cst02},
                  {"15", cst15}, {"53", cst53}, {"61", cst61}},
                 CSTICMSToStr, StrToCSTICMS);
  // conferirLeitura gets a reader and no writer, so these rows are checked in one direction, from
  // code to member.
  conferirLeitura("SituacaoDFe", snAutorizado,
                  {{"1", snAutorizado}, {"2", snDenegado}, {"3", snCancelado},
                   {"4", snEncerrado}},
                  StrToSituacaoDFe);
  conferirLeitura("TpModal", mdRodoviario,
                  {{"01", mdRodoviario}, {"02", mdAereo}, {"04", mdFerroviario},
                   {"05", mdDutoviario}, {"06", mdMultimodal}},
                  StrToTpModal);
}

TEST(ConversaoGeral, ReadOnlyTablesReadEveryCode) {
  // Summaries and CT-e events are only read, so these tables have no value-to-code partner.
  caminharLeitura("SituacaoDFe", tabelas::SituacaoDFe, StrToSituacaoDFe);
  caminharLeitura("TpModal", tabelas::TpModal, StrToTpModal);
  // Starts as true so that the false expected below can come only from the reader clearing it.
  bool ok = true;
  EXPECT_EQ(StrToSituacaoDFe(ok, "5"), snAutorizado);
  EXPECT_FALSE(ok);
  // The previous call left the flag false. Without this reset the last check would pass even if
  // StrToTpModal never touched it.
  ok = true;
  EXPECT_EQ(StrToTpModal(ok, "1"), mdRodoviario);  // two digits are required
  EXPECT_FALSE(ok);
}

TEST(ConversaoGeral, CodeWithoutRowGivesFirstRowWithOkFalse) {
  bool ok = true;
  EXPECT_EQ(StrToTpAmb(ok, "3"), taProducao);
  EXPECT_FALSE(ok);
  // The flag is still false from the call above, so this pair shows that a reader also sets it to
  // true on a match. No reset is needed between calls.
  EXPECT_EQ(StrToTpAmb(ok, "2"), taHomologacao);
  EXPECT_TRUE(ok);
  // Lower case finds the "SN" row, so letter case does not matter in the lookup.
  EXPECT_EQ(StrToCSTICMS(ok, "sn"), cstICMSSN);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToCSTICMS(ok, " 00"), cstVazio);  // no trimming
  EXPECT_FALSE(ok);
  EXPECT_EQ(StrToOrig(ok, "A"), oeNacional);
  EXPECT_FALSE(ok);
  EXPECT_EQ(StrToOrig(ok, ""), oeVazio);
  EXPECT_TRUE(ok);
  EXPECT_EQ(OrigToStr(oeVazio), "");
  // "0" and the unknown "7" return the same member. The result alone cannot tell a genuine "0"
  // from a fallback; the flag can.
  EXPECT_EQ(StrToRegTribISSQN(ok, "0"), RTISSNenhum);
  EXPECT_EQ(StrToRegTribISSQN(ok, "7"), RTISSNenhum);  // first row is "0"
  EXPECT_FALSE(ok);
  EXPECT_EQ(RegTribISSQNToStr(RTISSMicroempresaMunicipal), "1");
  EXPECT_EQ(StrToTIndicadorEx(ok, "0"), tieNao);
  EXPECT_EQ(TIndicadorExToStr(tieNenhum), "");
}

// Writing merges members that reading keeps apart. cstPart90 is written as "90", and "90" reads
// back as cst90, so a round trip through the plain code loses the variant. To get a variant back
// the reader needs its own spelling, such as "91" for cstICMSOutraUF or "90PART" for cstPart90.
TEST(ConversaoGeral, IcmsCstIsWrittenAndReadThroughDifferentTables) {
  EXPECT_EQ(CSTICMSToStr(cstICMSOutraUF), "90");
  EXPECT_EQ(CSTICMSToStr(cstPart90), "90");
  EXPECT_EQ(CSTICMSToStr(cstPart10), "10");
  EXPECT_EQ(CSTICMSToStr(cstRep41), "41");
  EXPECT_EQ(CSTICMSToStr(cstRep60), "60");
  EXPECT_EQ(CSTICMSToStr(cst61), "61");
  bool ok = false;
  EXPECT_EQ(StrToCSTICMS(ok, "90"), cst90);
  EXPECT_EQ(StrToCSTICMS(ok, "91"), cstICMSOutraUF);
  EXPECT_EQ(StrToCSTICMS(ok, "90PART"), cstPart90);
  EXPECT_EQ(StrToCSTICMS(ok, "41rep"), cstRep41);
  EXPECT_EQ(StrToCSTICMS(ok, "60REP"), cstRep60);
  // The flag holds the outcome of the latest call, which here is the read of "60REP".
  EXPECT_TRUE(ok);
  // cst01 exists as a member, yet "01" has no row in the reading table, so the code falls back to
  // cstVazio.
  EXPECT_EQ(StrToCSTICMS(ok, "01"), cstVazio);
  EXPECT_FALSE(ok);
}

TEST(ConversaoGeral, IcmsCstTablesWalkedBothWays) {
  // The eight members without a code write "" and no code reads as them.
  const std::set<int> semCodigo = {cst01, cst12, cst13, cst14, cst21, cst72, cst73, cst74};
  caminharLeitura("CSTICMSLeitura", tabelas::CSTICMSLeitura, StrToCSTICMS);
  // semCodigo tells the walk which members are expected to have no code, so they are not held to
  // the rule for the others.
  caminharEscrita("CSTICMSEscrita", tabelas::CSTICMSEscrita, CSTICMSToStr, 33, semCodigo);
  // Both tables hold the same members.
  for (int i = cst00; i <= cst74; ++i) {
    // Each flag gathers whether any row of its table holds member i. The two are compared with
    // each other and not with true, so a member absent from both tables passes, while one added to
    // a single table fails.
    bool lida = false, escrita = false;
    for (const auto& row : tabelas::CSTICMSLeitura) lida = lida || row.value == i;
    for (const auto& row : tabelas::CSTICMSEscrita) escrita = escrita || row.value == i;
    EXPECT_EQ(lida, escrita) << i;
  }
}

// The suffix names a layout group, not the code. csosn103, csosn300 and csosn400 share "102" and
// "10d" with csosn102, and csosn203 shares "202" and "10f" with csosn202. Both functions must
// group the members alike, or the tag and its ID would point to different groups.
TEST(ConversaoGeral, GroupSuffixesAndIds) {
  const struct {
    TpcnCSOSNIcms csosn;
    const char* tagPos;
    const char* id;
  } csosn[] = {{csosnVazio, "", ""},     {csosn101, "101", "10c"}, {csosn102, "102", "10d"},
               {csosn103, "102", "10d"}, {csosn201, "201", "10e"}, {csosn202, "202", "10f"},
               {csosn203, "202", "10f"}, {csosn300, "102", "10d"}, {csosn400, "102", "10d"},
               {csosn500, "500", "10g"}, {csosn900, "900", "10h"}};
  for (const auto& c : csosn) {
    // The member's number is streamed so that a failure inside the loop shows which row broke.
    EXPECT_EQ(CSOSNToStrTagPos(c.csosn), c.tagPos) << c.csosn;
    EXPECT_EQ(CSOSNToStrID(c.csosn), c.id) << c.csosn;
  }
  // The suffix has to come from the member, because the written code is ambiguous: cst90 and
  // cstPart90 are both written "90" but give "12" and "10a", and cst41 and cstRep41 are both "41"
  // but give "06" and "10b". Members without a group, such as cst45 and cstICMSSN, give an empty
  // suffix.
  const struct {
    TpcnCSTIcms cst;
    const char* tagPos;
  } cst[] = {{cst00, "02"},     {cst10, "03"},  {cst20, "04"},        {cst30, "05"},
             {cst40, "06"},     {cst41, "06"},  {cst45, ""},          {cst50, "06"},
             {cst51, "07"},     {cst60, "08"},  {cst70, "09"},        {cst80, "10"},
             {cst81, "11"},     {cst90, "12"},  {cstPart10, "10a"},   {cstPart90, "10a"},
             {cstRep41, "10b"}, {cstVazio, ""}, {cstICMSOutraUF, ""}, {cstICMSSN, ""},
             {cstRep60, "10b"}, {cst02, "13"},  {cst15, "14"},        {cst53, "15"},
             {cst61, "16"},     {cst01, ""},    {cst74, ""}};
  for (const auto& c : cst) EXPECT_EQ(CSTICMSToStrTagPos(c.cst), c.tagPos) << c.cst;
}

TEST(ConversaoGeral, PisAndCofinsCodesAreTheDigitsOfTheMemberName) {
  EXPECT_EQ(CSTPISToStr(pis01), "01");
  EXPECT_EQ(CSTPISToStr(pis49), "49");
  EXPECT_EQ(CSTPISToStr(pis99), "99");
  // Position and code drift apart. Adding one works for pis06 (5 + 1 = 6) but not for pis99 (32 +
  // 1 = 33), so arithmetic on the enum value cannot replace the table.
  EXPECT_EQ(static_cast<int>(pis06), 5);
  EXPECT_EQ(static_cast<int>(pis99), 32);
  EXPECT_EQ(CSTCOFINSToStr(cof75), "75");
  EXPECT_EQ(CSTCOFINSToStr(cof98), "98");
}

// The part from the underscore on, such as "_v1.01.xsd", plays no role in the match. "sch" is put
// in front when it is not there yet, and the result is compared with the member names without
// regard to case: "resNFe_v1.01.xsd" becomes schresNFe, and "schprocnfe" finds schprocNFe.
TEST(StrToSchemaDFe, ReadsTheSchemaAttributeByMemberName) {
  EXPECT_EQ(StrToSchemaDFe("resEvento_v1.01.xsd"), schresEvento);
  EXPECT_EQ(StrToSchemaDFe("resNFe_v1.01.xsd"), schresNFe);
  EXPECT_EQ(StrToSchemaDFe("procNFe"), schprocNFe);
  EXPECT_EQ(StrToSchemaDFe("procEventoNFe_v1.00.xsd"), schprocEventoNFe);
  EXPECT_EQ(StrToSchemaDFe("schprocnfe"), schprocNFe);
  EXPECT_EQ(StrToSchemaDFe("procGTVe_v4.00"), schprocGTVe);
  EXPECT_EQ(StrToSchemaDFe("resCTe"), schresCTe);
  EXPECT_EQ(StrToSchemaDFe("procCTeOS_v4.00.xsd"), schprocCTeOS);
  EXPECT_EQ(StrToSchemaDFe("procEventoMDFe"), schprocEventoMDFe);
  EXPECT_EQ(StrToSchemaDFe("resBPe"), schresBPe);
  EXPECT_EQ(StrToSchemaDFe("procEventoBPe"), schprocEventoBPe);
}

TEST(StrToSchemaDFe, UnknownNameRaisesTheGeneralError) {
  // The exception is caught by hand because its text is compared too. The message quotes the name
  // after the prefix was added, not the argument as passed.
  try {
    StrToSchemaDFe("SCHresNFe");  // the prefix test is exact: schSCHresNFe is no member
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "\"schSCHresNFe\" não é um valor TSchemaDFe válido.");
  }
  EXPECT_THROW(StrToSchemaDFe(""), std::runtime_error);
  // A leading underscore is not skipped to reach the name behind it, so this throws although
  // resNFe alone is valid.
  EXPECT_THROW(StrToSchemaDFe("_resNFe"), std::runtime_error);
}

}  // namespace
}  // namespace fiscal
