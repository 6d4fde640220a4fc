#pragma once
// What both browsers' tests need of the fake tax authority: the test PKI's files, the server's
// settings, the SOAP envelope and the replies both lists ask for, the shipped address table
// pointed at the fake, and each request checked against its schema with its signatures verified.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/frontend/sefaz_teste.h"
#include "tests/support/fake_sefaz.h"

namespace vissefaz {

using sefazteste::configuracao;
using sefazteste::pki;

inline const std::string kNs = "http://www.portalfiscal.inf.br/nfe";

// A reply in a SOAP 1.2 envelope, inside the service's `resultado` element.
inline testsupport::FakeSefaz::Reply envelope(const std::string& resultado, const std::string& conteudo) {
  return {200,
          {},
          "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><" + resultado +
              " xmlns=\"" + kNs + "/wsdl/X\">" + conteudo + "</" + resultado + "></soap:Body></soap:Envelope>"};
}

inline std::string protNFe(int cStat, const std::string& xMotivo, const std::string& nProt = "{nProt}",
                           const std::string& digVal = "{digVal}") {
  return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>FAKE-1.0</verAplic><chNFe>{chNFe}</chNFe>"
         "<dhRecbto>{dhRecbto}</dhRecbto><nProt>" +
         nProt + "</nProt><digVal>" + digVal + "</digVal><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" +
         xMotivo + "</xMotivo></infProt></protNFe>";
}

// The protocol query: the note asked about unknown to the authority (217) when `nProt` is empty;
// otherwise in `situacao` (100 authorised, 101 cancelled) with its authorisation under `nProt`.
// `digVal`: the digest of the version the authority holds, as its protocol names it.
inline testsupport::FakeSefaz::Reply consulta(const std::string& nProt, int situacao = 100,
                                              const std::string& digVal = "") {
  const bool conhecida = !nProt.empty();
  const std::string cStat = conhecida ? std::to_string(situacao) : "217";
  const std::string xMotivo = !conhecida       ? "Rejeicao: NF-e nao consta na base de dados da SEFAZ"
                              : situacao == 101 ? "Cancelamento de NF-e homologado"
                                                : "Autorizado o uso da NF-e";
  return envelope("nfeResultMsg",
                  "<retConsSitNFe versao=\"4.00\" xmlns=\"" + kNs + "\"><tpAmb>2</tpAmb><verAplic>FAKE-1.0</verAplic>"
                      "<cStat>" +
                      cStat + "</cStat><xMotivo>" + xMotivo +
                      "</xMotivo><cUF>35</cUF><dhRecbto>{dhRecbto}</dhRecbto><chNFe>{chNFe}</chNFe>" +
                      (conhecida ? protNFe(100, "Autorizado o uso da NF-e", nProt, digVal) : std::string()) +
                      "</retConsSitNFe>");
}

inline testsupport::FakeSefaz::Reply eventosSemChecagem(const std::string& cStat, const std::string& resultado);
// The event batch's answer: processed (128) with `resultado` for each event, or the batch refused.
inline testsupport::FakeSefaz::Reply eventos(
    const std::string& cStat = "128",
    const std::string& resultado = "<cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>") {
  // An event that fails its schema or whose signature does not verify: the batch refused, as the
  // real authority refuses it.
  auto r = eventosSemChecagem(cStat, resultado);
  r.invalidStatus = 200;
  r.invalidBody = eventosSemChecagem("225", "").body;
  return r;
}
inline testsupport::FakeSefaz::Reply eventosSemChecagem(const std::string& cStat, const std::string& resultado) {
  return envelope("nfeResultMsg",
                  "<retEnvEvento versao=\"1.00\" xmlns=\"" + kNs +
                      "\"><idLote>{idLote}</idLote><tpAmb>2</tpAmb><verAplic>FAKE-1.0</verAplic><cOrgao>35</cOrgao>"
                      "<cStat>" +
                      cStat + "</cStat><xMotivo>" + (cStat == "128" ? "Lote de Evento Processado" : "Rejeicao: Lote") +
                      "</xMotivo>" +
                      (cStat != "128"
                           ? std::string()
                           : "{#each}<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>FAKE-1.0"
                             "</verAplic><cOrgao>35</cOrgao>" +
                                 resultado +
                                 "<chNFe>{chNFe}</chNFe><tpEvento>{tpEvento}</tpEvento><nSeqEvento>{nSeqEvento}"
                                 "</nSeqEvento><dhRegEvento>2026-01-12T15:31:00-03:00</dhRegEvento><nProt>{nProt}"
                                 "</nProt></infEvento></retEvento>{/each}") +
                      "</retEnvEvento>");
}

// The address table the program ships, with the addresses of `servicos` (section → service →
// address) replacing the shipped ones inside their own sections: no section is added, so the
// component finds each service where it would in real use.
using Enderecos = std::map<std::string, std::map<std::string, std::string>>;
inline std::string tabelaDeEnderecos(const Enderecos& servicos) {
  std::ifstream in(std::string(VONDREL_SOURCE_ROOT) + "/resources/FyxoNFeServicos.ini", std::ios::binary);
  std::string linha, secao, saida;
  Enderecos faltando = servicos;
  while (std::getline(in, linha)) {
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    if (!linha.empty() && linha.front() == '[') {
      secao = linha.substr(1, linha.find(']') - 1);
    } else if (const auto s = servicos.find(secao); s != servicos.end()) {
      const auto igual = linha.find('=');
      const std::string chave = igual == std::string::npos ? std::string() : linha.substr(0, igual);
      if (const auto e = s->second.find(chave); e != s->second.end()) {
        linha = chave + "=" + e->second;
        faltando[secao].erase(chave);
      }
    }
    saida += linha + "\n";
  }
  for (const auto& [s, chaves] : faltando)
    for (const auto& [chave, _] : chaves) ADD_FAILURE() << "the shipped table has no " << chave << " in " << s;
  return saida;
}

// A request valid against its official schema, each signature verified.
inline void valido(const testsupport::FakeSefaz::Request& p) {
  EXPECT_TRUE(p.checks.schemaValid) << p.path << " " << p.checks.root << ": "
                                    << (p.checks.schemaErrors.empty() ? "" : p.checks.schemaErrors[0]);
  for (const auto& s : p.checks.signatures) EXPECT_TRUE(s.valid) << p.path << " " << s.element << " " << s.id;
}

}  // namespace vissefaz
