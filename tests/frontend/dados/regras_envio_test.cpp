// The validator's refusal told in the clerk's words: its header dropped, each fault on its own line,
// an item's fault naming the item's number and description.

#include "frontend/dados/regras_envio.h"

#include <gtest/gtest.h>

#include "tests/support/zona_da_maquina.h"

namespace {

fiscal::nfe::NFe notaDeDoisItens() {
  fiscal::nfe::NFe n;
  n.Ide.nNF = 17;
  for (const char* d : {"PRODUTO X", "PRODUTO Y"}) {
    auto& det = n.Det.New();
    det.Prod.nItem = n.Det.Count();
    det.Prod.xProd = d;
  }
  return n;
}

TEST(RegrasEnvioTest, TheValidatorsLinesBecomeOneLinePerFaultNamingTheItem) {
  const struct {
    const char* erros;
    const char* texto;
  } casos[] = {
      {"Erro(s) nas Regras de negócios da nota: 17\r\n"
       "777-Rejeição: Obrigatória a informação do NCM completo [nItem: 2]\r\n",
       "A nota não pode ser enviada: a SEFAZ a recusaria.\n"
       "Item 2 (PRODUTO Y): 777 - Obrigatória a informação do NCM completo"},
      {"Erro(s) nas Regras de negócios da nota: 17\r\n"
       "766-Rejeição: NFC-e Item com CST indevido [nItem: 1]\r\n"
       "740-Rejeição: NFC-e com CST 51-Diferimento [nItem: 1]\r\n"
       "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens\r\n",
       "A nota não pode ser enviada: a SEFAZ a recusaria.\n"
       "Item 1 (PRODUTO X): 766 - NFC-e Item com CST indevido\n"
       "Item 1 (PRODUTO X): 740 - NFC-e com CST 51-Diferimento\n"
       "564 - Total do Produto / Serviço difere do somatório dos itens"},
      // The CFOP and destination rules: an authority's text ending with its own full stop.
      {"Erro(s) nas Regras de negócios da nota: 17\r\n"
       "696-Rejeição: Operação com não contribuinte deve indicar operação com consumidor final\r\n"
       "523-Rejeição: CFOP não é de Operação Estadual e UF emitente igual a UF destinatário. [nItem: 2]\r\n",
       "A nota não pode ser enviada: a SEFAZ a recusaria.\n"
       "696 - Operação com não contribuinte deve indicar operação com consumidor final\n"
       "Item 2 (PRODUTO Y): 523 - CFOP não é de Operação Estadual e UF emitente igual a UF destinatário."},
      // A check without a code of the authority's: its text and item, no code.
      {"Erro(s) nas Regras de negócios da nota: 17\r\n"
       "Rejeição: CFOP 5405 de operação interna incompatível com o destino da operação (idDest 2) [nItem: 1]\r\n"
       "904-Rejeição: Informado indevidamente campo valor de pagamento\r\n",
       "A nota não pode ser enviada: a SEFAZ a recusaria.\n"
       "Item 1 (PRODUTO X): CFOP 5405 de operação interna incompatível com o destino da operação (idDest 2)\n"
       "904 - Informado indevidamente campo valor de pagamento"},
      // An item number the note does not hold is still told, without a description.
      {"Erro(s) nas Regras de negócios da nota: 17\r\n383-Rejeição: NFC-e Item com CSOSN indevido [nItem: 9]\r\n",
       "A nota não pode ser enviada: a SEFAZ a recusaria.\nItem 9: 383 - NFC-e Item com CSOSN indevido"},
  };
  const auto nota = notaDeDoisItens();
  for (const auto& c : casos) EXPECT_EQ(frontend::textoDaRecusa(nota, c.erros), c.texto) << c.erros;
}

TEST(RegrasEnvioTest, TheRulesReadTheIssuersStateEnvironmentAndEmissionTypeFromTheNote) {
  fiscal::nfe::NFe n = notaDeDoisItens();
  n.Ide.cUF = 33;
  n.Ide.tpAmb = fiscal::taProducao;
  n.Ide.tpEmis = fiscal::teContingencia;
  const auto agora = platform::DateTime(2026, 12, 13, 10);
  const auto p = frontend::parametrosDasRegras(n, agora);
  EXPECT_EQ(p.UFCodigo, 33);
  EXPECT_EQ(p.Ambiente, fiscal::taProducao);
  EXPECT_EQ(p.FormaEmissao, fiscal::teContingencia);
  EXPECT_EQ(p.R, platform::DateTime(2026, 12, 13, 10, 5));
}

TEST(RegrasEnvioTest, TheAuthorityReceivesTheNoteOnTheNotesOwnClockWhateverZoneTheMachineKeeps) {
  testsupport::ZonaDaMaquina toquio("Asia/Tokyo");
  // Built at 19:00 in Tokyo (10:00 UTC) by a shop in Manaus: dated 06:00-04:00.
  fiscal::nfe::NFe n = notaDeDoisItens();
  n.Ide.dEmi = fiscal::DataHoraFuso({2026, 12, 13, 6, 0, 0}, "-04:00");
  const platform::DateTime relogio(2026, 12, 13, 19);
  EXPECT_EQ(frontend::parametrosDasRegras(n, relogio).R, platform::DateTime(2026, 12, 13, 6, 5));
  // Its own dhEmi is the build's time, at whatever offset it carries.
  EXPECT_EQ(frontend::parametrosDasRegras(n, n.Ide.dEmi).R, platform::DateTime(2026, 12, 13, 6, 5));
  EXPECT_EQ(frontend::parametrosDasRegras(n, fiscal::DataHoraFuso({2026, 12, 13, 10, 0, 0}, "Z")).R,
            platform::DateTime(2026, 12, 13, 6, 5));
  // A note whose time the program set without an offset is read on this machine's clock.
  n.Ide.dEmi = relogio;
  EXPECT_EQ(frontend::parametrosDasRegras(n, relogio).R, platform::DateTime(2026, 12, 13, 19, 5));
}

}  // namespace
