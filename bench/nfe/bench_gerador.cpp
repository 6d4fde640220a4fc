// The text field writer on the point-of-sale path: one NFC-e item group (prod and imposto fields,
// about 30 fields of every common kind) written per iteration into a reused writer; and a whole
// note written with the TXT layout filled at the same time, by number of items.

#include <benchmark/benchmark.h>

#include "fiscal/nfe/gerador.h"
#include "fiscal/nfe/nfe_w.h"
#include "fiscal/vocabulary/time_zone_conf.h"
#include "nota_exemplo.h"
#include "platform/currency.h"
#include "platform/datetime.h"

using namespace fiscal;
using namespace fiscal::nfe;
using platform::Currency;

namespace {

void escreverItem(Gerador& g, int n) {
  g.wGrupo("det nItem=\"" + std::to_string(n) + "\"", "H01");
  g.wGrupo("prod", "I01");
  g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, "000123", "Código do produto");
  g.wCampo(tcStr, "I03", "cEAN", 0, 14, 1, "SEM GTIN", "GTIN");
  g.wCampo(tcStr, "I04", "xProd", 1, 120, 1, "Caneta esferográfica azul & preta", "Descrição");
  g.wCampo(tcStr, "I05", "NCM", 1, 8, 1, "96081000", "NCM");
  g.wCampo(tcEsp, "I08", "CFOP", 4, 4, 1, "5102", "CFOP");
  g.wCampo(tcStr, "I09", "uCom", 1, 6, 1, "UN", "Unidade");
  g.wCampo(tcDe4, "I10", "qCom", 0, 15, 1, Currency::fromRaw(25000), "Quantidade");
  g.wCampo(tcDe10, "I10a", "vUnCom", 0, 21, 1, 1.5, "Valor unitário");
  g.wCampo(tcDe2, "I11", "vProd", 0, 15, 1, Currency::fromRaw(37500), "Valor total");
  g.wCampo(tcStr, "I12", "cEANTrib", 0, 14, 1, "SEM GTIN", "GTIN trib");
  g.wCampo(tcStr, "I13", "uTrib", 1, 6, 1, "UN", "Unidade trib");
  g.wCampo(tcDe4, "I14", "qTrib", 0, 15, 1, Currency::fromRaw(25000), "Quantidade trib");
  g.wCampo(tcDe10, "I14a", "vUnTrib", 0, 21, 1, 1.5, "Valor unitário trib");
  g.wCampo(tcDe2, "I15", "vFrete", 0, 15, 0, Currency(), "Frete");
  g.wCampo(tcDe2, "I17", "vDesc", 0, 15, 0, Currency::fromRaw(1000), "Desconto");
  g.wCampo(tcStr, "I17b", "indTot", 1, 1, 1, "1", "Indicador");
  g.wGrupo("/prod");
  g.wGrupo("imposto", "M01");
  g.wCampo(tcDe2, "M02", "vTotTrib", 0, 15, 0, Currency::fromRaw(5000), "Tributos");
  g.wGrupo("ICMS", "N01");
  g.wGrupo("ICMSSN102", "N10d");
  g.wCampo(tcStr, "N11", "orig", 1, 1, 1, "0", "Origem");
  g.wCampo(tcStr, "N12a", "CSOSN", 3, 3, 1, "102", "CSOSN");
  g.wGrupo("/ICMSSN102");
  g.wGrupo("/ICMS");
  g.wGrupo("PIS", "Q01");
  g.wGrupo("PISNT", "Q04");
  g.wCampo(tcStr, "Q06", "CST", 2, 2, 1, "07", "CST");
  g.wGrupo("/PISNT");
  g.wGrupo("/PIS");
  g.wGrupo("/imposto");
  g.wCampo(tcDat, "V01", "dVal", 10, 10, 0, platform::DateTime(2025, 1, 31), "Data");
  g.wGrupo("/det");
}

void BM_GeradorItem(benchmark::State& state) {
  Gerador g;
  g.Opcoes.QuebraLinha = "|";
  for (auto _ : state) {
    g.ArquivoFormatoXML.clear();
    escreverItem(g, 1);
    benchmark::DoNotOptimize(g.ArquivoFormatoXML.data());
  }
  state.counters["bytes"] = static_cast<double>(g.ArquivoFormatoXML.size());
}
BENCHMARK(BM_GeradorItem);

void BM_GeradorNota50Itens(benchmark::State& state) {
  Gerador g;
  for (auto _ : state) {
    g.ArquivoFormatoXML.clear();
    for (int i = 1; i <= 50; ++i) escreverItem(g, i);
    benchmark::DoNotOptimize(g.ArquivoFormatoXML.data());
  }
}
BENCHMARK(BM_GeradorNota50Itens);

// The built-in note of bench_nfe_cli with the TXT layout filled along with the XML: the TXT text
// grows with the items, so a fill that rescans it per field shows up at the layout's 990 items.
void BM_NotaComTXT(benchmark::State& state) {
  fiscal::TimeZoneConfGlobal().setModoDeteccao(fiscal::tzPCN);
  NFe nota;
  bench::MontarNotaExemplo(nota, 1, static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    NFeW w(nota);
    w.Opcoes.GerarTXTSimultaneamente = true;
    w.GerarXml();
    bytes = w.Gerador.ArquivoFormatoTXT.size();
    benchmark::DoNotOptimize(w.Gerador.ArquivoFormatoTXT.data());
  }
  state.counters["txt_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_NotaComTXT)->Arg(50)->Arg(990)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
