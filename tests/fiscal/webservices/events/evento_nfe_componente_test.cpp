// The event batch as the NF-e component reads and writes it: plain values over the event model,
// each written through the model's own property writers, and the batch writer's text.

#include "fiscal/webservices/events/evento_nfe_componente.h"

#include <gtest/gtest.h>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/webservices/services/web_services.h"
#include "tests/fiscal/webservices/events/eventos_teste.h"

namespace fiscal::webservices {
namespace {

using namespace eventostest;

// Leaves cOrgao, xCorrecao and xCondUso untouched. The correction-letter tests start from these
// values and change the type, so the cancellation's own texts, such as descEvento, stay in the
// letter.
DadosEventoNFe cancelamento(const std::string& chave) {
  DadosEventoNFe d;
  d.tpAmb = taHomologacao;
  d.CNPJ = kCnpjEmpresa;
  d.chNFe = chave;
  d.dhEvento = platform::DateTime(2024, 5, 17, 10, 30, 0);
  d.tpEvento = teCancelamento;
  d.nSeqEvento = 1;
  d.versaoEvento = "1.00";
  d.versao = "1.00";
  d.descEvento = "Cancelamento";
  d.nProt = "135240000000001";
  d.xJust = "Pedido cancelado pelo cliente";
  return d;
}

TEST(EventoNFeComponente, ValuesAddedReadBackAndReachTheModelThroughItsWriters) {
  EventoNFeComponente lote;
  const std::string chave = Chave();
  lote.Adicionar(cancelamento(chave));
  // The last argument is the state at the front of the key. It differs from the default key's 35,
  // so the 41 read back below can only have come from this event's own key.
  DadosEventoNFe carta = cancelamento(Chave(55, 1, 2, 41));
  carta.tpEvento = teCCe;
  carta.cOrgao = 0;
  carta.xCorrecao = "Endereco de entrega: Rua das Flores, 100";
  lote.Adicionar(carta);

  ASSERT_EQ(lote.Count(), 2);
  const DadosEventoNFe lido = lote.Evento(0);
  const DadosEventoNFe esperado = cancelamento(chave);
  EXPECT_EQ(lido.tpAmb, esperado.tpAmb);
  EXPECT_EQ(lido.CNPJ, esperado.CNPJ);
  EXPECT_EQ(lido.chNFe, esperado.chNFe);
  EXPECT_EQ(lido.dhEvento, esperado.dhEvento);
  EXPECT_EQ(lido.tpEvento, teCancelamento);
  EXPECT_EQ(lido.nSeqEvento, 1);
  EXPECT_EQ(lido.versaoEvento, "1.00");
  EXPECT_EQ(lido.versao, "1.00");
  EXPECT_EQ(lido.descEvento, "Cancelamento");
  EXPECT_EQ(lido.nProt, esperado.nProt);
  EXPECT_EQ(lido.xJust, esperado.xJust);

  // An authority of 0 reads as the key's state; an empty conditions-of-use text becomes the
  // correction letter's legal text, as the model's writer makes it.
  const DadosEventoNFe c = lote.Evento(1);
  EXPECT_EQ(c.cOrgao, 41);
  EXPECT_EQ(c.xCondUso, DetEvento::kCondUsoCCe);
  EXPECT_EQ(lote.Modelo().Evento.Items(1).InfEvento.detEvento.xCorrecao, carta.xCorrecao);

  // Writing an event leaves the model's other fields (the EPEC author, the authority's result) as
  // they were.
  InfEventoCollectionItem& entrada = lote.Modelo().Evento.Items(0);
  entrada.InfEvento.detEvento.cOrgaoAutor = 92;
  entrada.RetInfEvento.cStat = 135;
  // Starts from the values read back, not from a fresh record, so that cOrgao and nProt are the
  // only changes written.
  DadosEventoNFe mudado = lido;
  mudado.cOrgao = 91;
  mudado.nProt = "135240000000999";
  lote.SetEvento(0, mudado);
  EXPECT_EQ(entrada.InfEvento.cOrgao(), 91);
  EXPECT_EQ(entrada.InfEvento.detEvento.nProt, "135240000000999");
  EXPECT_EQ(entrada.InfEvento.detEvento.cOrgaoAutor, 92);
  EXPECT_EQ(entrada.RetInfEvento.cStat, 135);

  // Valid indexes run from 0 to Count() - 1: with two events, 2 is the first one past the end, and
  // -1 checks the lower bound on the writing side.
  EXPECT_THROW(lote.Evento(2), std::exception);
  EXPECT_THROW(lote.SetEvento(-1, mudado), std::exception);
  lote.Clear();
  EXPECT_EQ(lote.Count(), 0);
}

TEST(EventoNFeComponente, GerarXMLIsTheBatchWritersTextWithTheIdsItComputed) {
  FusoDoEstado fuso;
  EventoNFeComponente lote;
  lote.Modelo().Versao = "1.00";
  lote.Modelo().idLote = 12;
  const std::string chave = Chave();
  lote.Adicionar(cancelamento(chave));
  const std::string xml = lote.GerarXML();
  EXPECT_EQ(xml, lote.Modelo().XmlEnvio);
  // rfind with position 0 can match only at the very start, so this is a prefix check.
  EXPECT_EQ(xml.rfind("<envEvento", 0), 0u) << xml;
  EXPECT_NE(xml.find("<idLote>12</idLote>"), std::string::npos);
  EXPECT_NE(xml.find("<infEvento Id=\"ID110111" + chave + "01\">"), std::string::npos) << xml;
  // The identifier was not set by the test: GerarXML computes it from the type, the key and the
  // two-digit sequence and leaves it in the model, where Evento reads it.
  EXPECT_EQ(lote.Evento(0).id, "ID110111" + chave + "01");
}

TEST(CartaCorrecao, TheComponentsLettersAreAListApartFromItsEventBatch) {
  // Declared before nfe, which is given its address, so it is destroyed after it.
  FabricaServicosNFe fabrica;
  FyxoNFe nfe(&fabrica);
  ASSERT_NE(nfe.CartaCorrecao(), nullptr);
  // A cast to a reference throws std::bad_cast when the object is of another type, so the test
  // fails here instead of going on with a bad pointer.
  auto& cartas = dynamic_cast<EventoNFeComponente&>(nfe.CartaCorrecao()->CCe());
  DadosEventoNFe carta = cancelamento(Chave());
  carta.tpEvento = teCCe;
  cartas.Adicionar(carta);
  EXPECT_EQ(cartas.Modelo().Evento.Items(0).InfEvento.tpEvento, teCCe);
  // Compares the addresses of the two lists, so two separate lists with equal contents would still
  // pass. The count below then shows that the added letter did not reach the event batch.
  EXPECT_NE(static_cast<EventoNFeLote*>(&cartas), nfe.EventoNFe());
  EXPECT_EQ(nfe.EventoNFe()->Count(), 0);
}

}  // namespace
}  // namespace fiscal::webservices
