// bench_dfe ws void|registry|csc|dist (see README.md).
//
//   ws void --cnpj DIGITS --ano N --serie N --ini N --fim N --just TEXT   (model from --model)
//   ws registry [--cad-uf XX] (--ie V | --cnpj V | --cpf V)
//   ws csc --op 1|2|3 --raiz DIGITS [--id N --csc TEXT]
//   ws dist --cnpj DIGITS [--uf-autor N] (--ult-nsu N | --nsu N | --key KEY) [--docs N] [--items N]
//       --docs N answers from a reply of N realistic documents built here (no network), to time
//       decoding, reading and filing: tempo_ms= is the mean run after the first (--repeat).

#include "bench_dfe_ws_servicos.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <vector>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/nfe/nfe_w.h"
#include "fiscal/vocabulary/base64_dfe.h"
#include "fiscal/vocabulary/fyxo_dfe_exception.h"
#include "fiscal/webservices/services/web_services.h"
#include "nota_exemplo.h"

namespace {

using namespace fiscal;
using namespace fiscal::webservices;

using Opcoes = std::map<std::string, std::string>;

// A missing option yields `padrao`, which is empty unless the caller gives one. A numeric option
// read through std::stoi with no default therefore throws std::invalid_argument when it is left
// out.
std::string valor(const Opcoes& op, const std::string& k, const std::string& padrao = {}) {
  auto it = op.find(k);
  return it == op.end() ? padrao : it->second;
}

std::string linha(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    r += s[i] == '\n' ? std::string("\\n") : std::string(1, s[i]);
  }
  return r;
}

// A null date gives empty text, so its field prints as a bare "dhRecbto=". The text stops at whole
// seconds and carries no time zone offset.
std::string dataHora(const platform::DateTime& d) {
  if (d.isNull()) return {};
  char t[32];
  std::snprintf(t, sizeof t, "%04d-%02d-%02dT%02d:%02d:%02d", d.date.year, d.date.month, d.date.day, d.time.hour,
                d.time.minute, d.time.second);
  return t;
}

// The output buffer is sized for the worst case up front, so a single deflate call with Z_FINISH
// takes the whole input and no loop is needed.
std::string gzip(const std::string& dados) {
  z_stream z{};
  // Window bits of 31 are 15, the largest window, plus 16, which asks zlib for a gzip header and
  // trailer instead of its own wrapper.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  // deflateBound has to follow deflateInit2, because the bound depends on the settings of the
  // initialised stream.
  std::string saida(deflateBound(&z, dados.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  deflate(&z, Z_FINISH);
  // Cuts the buffer down to the bytes written; its zero-filled tail would otherwise be encoded
  // into the reply.
  saida.resize(z.total_out);
  deflateEnd(&z);
  return saida;
}

// A reply of `documentos` documents in turn a processed note (a realistic note of `itens` items with
// its protocol), its summary, a cancellation summary and the processed cancellation.
std::string respostaDistribuicao(int documentos, int itens) {
  const std::string ns = "http://www.portalfiscal.inf.br/nfe";
  std::string lote;
  nfe::NFe nota;
  // `ch` is declared outside the loop because only the processed note sets it and the next three
  // documents reuse it. Index 0 is a processed note, so the key is filled before anything reads
  // it.
  std::string ch, emit = "99888777000100";
  for (int i = 0; i < documentos; ++i) {
    std::string doc, schema;
    if (i % 4 == 0) {
      // Notes are numbered by group of four: indexes 0, 4 and 8 give notes 1, 2 and 3.
      bench::MontarNotaExemplo(nota, i / 4 + 1, itens);
      nfe::NFeW w(nota);
      w.GerarXml();
      const std::string& xml = w.XML();
      const size_t p = xml.find("Id=\"NFe");
      // Skips the 7 characters of Id="NFe to reach the 44-digit key. When the attribute is not
      // found, 44 zeros keep the later documents at their usual length.
      ch = p == std::string::npos ? std::string(44, '0') : xml.substr(p + 7, 44);
      doc = "<nfeProc xmlns=\"" + ns + "\" versao=\"4.00\">" + xml + "<protNFe versao=\"4.00\"><infProt><tpAmb>2"
            "</tpAmb><chNFe>" + ch + "</chNFe><dhRecbto>2026-01-02T09:31:00-03:00</dhRecbto><nProt>135260000000003"
            "</nProt><digVal>dmFs</digVal><cStat>100</cStat></infProt></protNFe></nfeProc>";
      schema = "procNFe_v4.00.xsd";
    } else if (i % 4 == 1) {
      doc = "<resNFe xmlns=\"" + ns + "\" versao=\"1.01\"><chNFe>" + ch + "</chNFe><CNPJ>" + emit + "</CNPJ><xNome>"
            "FORNECEDOR &amp; FILHOS</xNome><IE>123456789</IE><dhEmi>2025-12-30T10:00:00-03:00</dhEmi><tpNF>1"
            "</tpNF><vNF>150.25</vNF><digVal>ZGln</digVal><dhRecbto>2025-12-30T10:01:00-03:00</dhRecbto><nProt>"
            "135250000000001</nProt><cSitNFe>1</cSitNFe></resNFe>";
      schema = "resNFe_v1.01.xsd";
    } else if (i % 4 == 2) {
      doc = "<resEvento xmlns=\"" + ns + "\" versao=\"1.01\"><cOrgao>35</cOrgao><CNPJ>" + emit + "</CNPJ><chNFe>" +
            ch + "</chNFe><dhEvento>2025-12-31T08:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1"
            "</nSeqEvento><xEvento>Cancelamento</xEvento><dhRecbto>2025-12-31T08:00:05-03:00</dhRecbto><nProt>"
            "135250000000002</nProt></resEvento>";
      schema = "resEvento_v1.01.xsd";
    } else {
      // The event's Id joins ID, the event type 110111, the note's key and the two-digit sequence
      // 01. Its detail cites protocol 135260000000003, the one given to the processed note above,
      // so the cancellation matches its note.
      doc = "<procEventoNFe xmlns=\"" + ns + "\" versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID110111" +
            ch + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>" + emit + "</CNPJ><chNFe>" + ch + "</chNFe>"
            "<dhEvento>2026-01-03T11:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
            "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>"
            "135260000000003</nProt><xJust>Erro na emissao da nota</xJust></detEvento></infEvento></evento>"
            "<retEvento versao=\"1.00\"><infEvento Id=\"ID135260000000004\"><tpAmb>2</tpAmb><cOrgao>35</cOrgao>"
            "<cStat>135</cStat><xMotivo>Evento registrado</xMotivo><chNFe>" + ch + "</chNFe><tpEvento>110111"
            "</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2026-01-03T11:00:02-03:00</dhRegEvento><nProt>"
            "135260000000004</nProt></infEvento></retEvento></procEventoNFe>";
      schema = "procEventoNFe_v1.00.xsd";
    }
    char nsu[32];
    // NSUs count from 1 and are padded to 15 digits: index 0 becomes 000000000000001.
    std::snprintf(nsu, sizeof nsu, "%015d", i + 1);
    // Each document is compressed first and Base64-encoded second, since raw gzip bytes cannot
    // stand in XML text. This also means the markup inside `doc` needs no escaping here.
    lote += std::string("<docZip NSU=\"") + nsu + "\" schema=\"" + schema + "\">" + EncodeBase64(gzip(doc)) +
            "</docZip>";
  }
  char ult[32];
  // The last document's NSU serves as both ultNSU and maxNSU, so the reply announces nothing
  // further to fetch.
  std::snprintf(ult, sizeof ult, "%015d", documentos);
  return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeDistDFeInteresse"
         "Response xmlns=\"" + ns + "/wsdl/NFeDistribuicaoDFe\"><nfeDistDFeInteresseResult><retDistDFeInt versao="
         "\"1.01\" xmlns=\"" + ns + "\"><tpAmb>2</tpAmb><verAplic>BENCH</verAplic><cStat>138</cStat><xMotivo>"
         "Documento localizado</xMotivo><dhResp>2026-01-02T03:04:06-03:00</dhResp><ultNSU>" + ult + "</ultNSU>"
         "<maxNSU>" + ult + "</maxNSU><loteDistDFeInt>" + lote + "</loteDistDFeInt></retDistDFeInt>"
         "</nfeDistDFeInteresseResult></nfeDistDFeInteresseResponse></soap:Body></soap:Envelope>";
}

// Sets the chosen service's inputs from the options and runs it once. The inputs are assigned
// again on each call, so repeated runs ask the same thing. The answer stays in the service object,
// where imprimir reads it; bad numbers and service failures leave as exceptions for
// ModoWsDocumentos.
bool executar(const std::string& nome, WebServices& ws, const Opcoes& op) {
  if (nome == "void") {
    auto& s = ws.Inutilizacao();
    try {
      // The year, series and number range have no default, so leaving one out throws before
      // anything is requested. That exception is not an EFyxoDFeException and passes the handler
      // below.
      ws.Inutiliza(valor(op, "--cnpj"), valor(op, "--just"), std::stoi(valor(op, "--ano")),
                   std::stoi(valor(op, "--model", "55")), std::stoi(valor(op, "--serie")),
                   std::stoi(valor(op, "--ini")), std::stoi(valor(op, "--fim")));
      return true;
    } catch (const EFyxoDFeException&) {
      // The authority answered something else than a granted voiding: its fields are printed.
      if (s.cStat() == 0) throw;
      // A status other than 0 means there is an answer to show, so false lets the caller go on to
      // imprimir. With status 0 the exception is rethrown and no fields are printed.
      return false;
    }
  }
  if (nome == "registry") {
    auto& s = ws.ConsultaCadastro();
    s.UF = valor(op, "--cad-uf");
    // Each setter runs only for an option that was given, so an absent document is not passed on
    // as empty text.
    if (op.count("--ie")) s.SetIE(valor(op, "--ie"));
    if (op.count("--cnpj")) s.SetCNPJ(valor(op, "--cnpj"));
    if (op.count("--cpf")) s.SetCPF(valor(op, "--cpf"));
    return s.Executar();
  }
  if (nome == "csc") {
    auto& s = ws.AdministrarCSCNFCe();
    const std::string operacao = valor(op, "--op", "1");
    // Only "3" and "2" select revoking and creating; any other text, like a missing --op, falls
    // back to the query, which changes nothing.
    s.indOP = operacao == "3" ? ioRevogaCSC : operacao == "2" ? ioNovoCSC : ioConsultaCSC;
    s.RaizCNPJ = valor(op, "--raiz");
    s.idCsc = std::stoi(valor(op, "--id", "0"));
    s.codigoCsc = valor(op, "--csc");
    return s.Executar();
  }
  // Any name other than the three above arrives here without a check of its own.
  auto& s = ws.DistribuicaoDFe();
  s.CNPJCPF = valor(op, "--cnpj");
  s.cUFAutor = std::stoi(valor(op, "--uf-autor", "0"));
  // All three search values are handed over, the absent ones empty; this function does not choose
  // between them or check that just one was given.
  s.ultNSU = valor(op, "--ult-nsu");
  s.NSU = valor(op, "--nsu");
  s.chNFe = valor(op, "--key");
  return s.Executar();
}

// Prints what the service objects hold after the last run, so it must follow executar on the same
// `ws`. It also runs when the service returned false, as the status and message then explain the
// refusal.
void imprimir(const std::string& nome, FyxoNFe& nfe, WebServices& ws) {
  if (nome == "void") {
    auto& s = ws.Inutilizacao();
    std::cout << "versao=" << s.versao() << "\ntpAmb=" << TpAmbToStr(s.TpAmb()) << "\nverAplic=" << s.verAplic()
              << "\ncStat=" << s.cStat() << "\nxMotivo=" << s.xMotivo() << "\ncUF=" << s.cUF()
              << "\ndhRecbto=" << dataHora(s.dhRecbto()) << "\nProtocolo=" << s.Protocolo << "\nID=" << s.ID
              << "\nMsg=" << linha(s.Msg) << '\n';
    // The path is printed only if there is a processed document, saving is switched on and the
    // file is really on disk, so a name that was merely computed is not reported.
    if (!s.XML_ProcInutNFe().empty() && nfe.Configuracoes().Arquivos().Salvar() &&
        std::filesystem::exists(s.NomeArquivo))
      std::cout << "arquivo=" << s.NomeArquivo << '\n';
  } else if (nome == "registry") {
    auto& s = ws.ConsultaCadastro();
    std::cout << "versao=" << s.versao() << "\nverAplic=" << s.verAplic() << "\ncStat=" << s.cStat()
              << "\nxMotivo=" << s.xMotivo() << "\ncUF=" << s.cUF() << "\ndhCons=" << dataHora(s.dhCons())
              << "\nMsg=" << linha(s.Msg) << '\n';
    const auto& cad = s.RetConsCad().InfCad();
    for (size_t i = 0; i < cad.Count(); ++i)
      std::cout << "infCad IE=" << cad[i].IE << " CNPJ=" << cad[i].CNPJ << " CPF=" << cad[i].CPF
                << " xNome=" << cad[i].xNome << " cSit=" << cad[i].cSit << " UF=" << cad[i].UF << '\n';
  } else if (nome == "csc") {
    // The reply's fields come from the parsed return, while Msg belongs to the service itself.
    const auto& r = ws.AdministrarCSCNFCe().retAdmCSCNFCe();
    std::cout << "versao=" << r.versao << "\ntpAmb=" << TpAmbToStr(r.tpAmb) << "\ncStat=" << r.cStat
              << "\nxMotivo=" << r.xMotivo << "\nMsg=" << linha(ws.AdministrarCSCNFCe().Msg) << '\n';
    for (size_t i = 0; i < r.dadosCsc().Count(); ++i)
      std::cout << "dadosCsc idCsc=" << r.dadosCsc()[i].idCsc << " codigoCsc=" << r.dadosCsc()[i].codigoCsc << '\n';
  } else {
    auto& s = ws.DistribuicaoDFe();
    const auto& r = s.retDistDFeInt();
    std::cout << "cStat=" << r.cStat << "\nxMotivo=" << r.xMotivo << "\nultNSU=" << r.ultNSU
              << "\nmaxNSU=" << r.maxNSU << "\nMsg=" << linha(s.Msg) << '\n';
    for (const auto& arquivo : s.ListaArqs()) std::cout << "arquivo=" << arquivo << '\n';
    for (const auto& d : s.Ignorados()) std::cout << "ignorado NSU=" << d.NSU << " motivo=" << linha(d.motivo) << '\n';
  }
}

}  // namespace

// These names must stay in step with executar and imprimir, whose last branch takes every name
// they do not test. A name added only here would run as a distribution query.
bool EhServicoWsDocumentos(const std::string& nome) {
  return nome == "void" || nome == "registry" || nome == "csc" || nome == "dist";
}

// Repeats the service, timing each run, then prints the fields of the last one and the mean time.
// An exception ends the repetitions at once: its text goes to stderr and neither fields nor times
// are printed.
int ModoWsDocumentos(const std::string& nome, FyxoNFe& nfe, const Opcoes& op) {
  auto& ws = dynamic_cast<WebServices&>(*nfe.WebServices());
  // Zero and negative counts become 1, so after the loop there is at least one result and one
  // time.
  const int repeticoes = std::max(1, std::stoi(valor(op, "--repeat", "1")));
  // Declared outside the `if` because the handler below captures it by reference and reads it
  // during the timed loop.
  std::string resposta;
  if (nome == "dist" && op.count("--docs")) {
    // Built once, before the clock starts, so writing and compressing the sample documents is not
    // part of the measured time.
    resposta = respostaDistribuicao(std::stoi(valor(op, "--docs")), std::stoi(valor(op, "--items", "20")));
    // The reply comes from here instead of the network: what is timed is the service's own work.
    nfe.OnTransmit = [&resposta](const std::string&, const std::string&, const std::string&, const std::string&,
                                 std::string& Resposta, int& HTTPResultCode, int& InternalErrorCode) {
      Resposta = resposta;
      HTTPResultCode = 200;
      InternalErrorCode = 0;
    };
  }
  bool resultado = false;
  std::vector<double> tempos;
  try {
    for (int i = 0; i < repeticoes; ++i) {
      const auto inicio = std::chrono::steady_clock::now();
      resultado = executar(nome, ws, op);
      tempos.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count());
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 2;
  }
  imprimir(nome, nfe, ws);
  double soma = 0;
  // With several runs the first is left out as a warm-up: times of 50, 10 and 12 ms give (10 + 12)
  // / 2 = 11. A single run is its own mean.
  for (size_t i = tempos.size() > 1 ? 1 : 0; i < tempos.size(); ++i) soma += tempos[i];
  const double media = soma / static_cast<double>(tempos.size() > 1 ? tempos.size() - 1 : 1);
  // With --docs the time is a result and goes to stdout even for one run. Otherwise it goes to
  // stderr, and only when runs were repeated, leaving stdout to the fields.
  if (nome == "dist" && op.count("--docs"))
    std::printf("tempo_ms=%.3f\n", media);
  else if (repeticoes > 1)
    std::fprintf(stderr, "per call %.3f\n", media);
  return resultado ? 0 : 1;
}
