/*
 * Writes the distribution request element by element through the field writer held in Gerador,
 * whose text and alerts are emptied first so that an instance can be run again. A query group is
 * written in every case: when both NSU and Chave are empty, the request falls back to ultNSU.
 */
#include "fiscal/webservices/services/dist_dfe_int.h"

#include <charconv>

#include "fiscal/nfe/auxiliar.h"
#include "platform/text.h"

namespace fiscal::webservices {

namespace {

// An NSU as a number: 0 when it is empty or not a number.
int64_t numeroNSU(const std::string& texto) {
  const std::string_view t = platform::trimmed(texto);
  int64_t valor = 0;
  const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), valor);
  // The whole text must be digits that fit 64 bits: "12a", "-5" and an overflowing number all give
  // 0 and raise no error.
  if (erro != std::errc() || fim != t.data() + t.size() || valor < 0) return 0;
  return valor;
}

}  // namespace

bool DistDFeInt::GerarXML() {
  auto& g = Gerador;
  g.ArquivoFormatoXML.clear();
  g.ListaDeAlertas.clear();
  if (!tagGrupoMsg.empty()) g.wGrupo(tagGrupoMsg);
  g.wGrupo("distDFeInt " + NameSpace + nfe::AtributoXML("versao", Versao));
  g.wCampo(tcStr, "A03", "tpAmb", 1, 1, 1, TpAmbToStr(tpAmb), "Identificação do Ambiente");
  if (GerarcUFAutor) g.wCampo(tcInt, "A04", "cUFAutor", 2, 2, 0, cUFAutor, "Sigla da UF");
  g.wCampoCNPJCPF("A05", "A06", CNPJCPF);
  // Only emptiness is tested, so a non-numeric NSU still selects this group and goes out as number
  // 0.
  if (!NSU.empty()) {
    g.wGrupo("consNSU");
    g.wCampo(tcStr, "A10", "NSU", 1, 15, 1, nfe::IntToStrZero(numeroNSU(NSU), 15), "NSU específico");
    g.wGrupo("/consNSU");
  } else if (!Chave.empty()) {
    g.wGrupo(tagconsChDFe);
    g.wCampo(tcStr, "A12", tagchDFe, 44, 44, 1, Chave, "Chave do DFe");
    // An invalid key is still written; the alert only turns the returned value false.
    if (!nfe::ValidarChave(Chave)) g.wAlerta("A12", tagchDFe, "Chave do DFe", "Chave do DFe inválida");
    g.wGrupo("/" + tagconsChDFe);
  } else {
    g.wGrupo("distNSU");
    g.wCampo(tcStr, "A08", "ultNSU", 1, 15, 1, nfe::IntToStrZero(numeroNSU(ultNSU), 15),
             "Último NSU recebido pela Empresa");
    g.wGrupo("/distNSU");
  }
  g.wGrupo("/distDFeInt");
  if (!tagGrupoMsg.empty()) g.wGrupo("/" + tagGrupoMsg);
  return g.ListaDeAlertas.empty();
}

std::string DistDFeInt::ObterNomeArquivo(const std::string& Agora) { return Agora + "-con-dist-dfe.xml"; }

}  // namespace fiscal::webservices
