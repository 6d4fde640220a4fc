#include "frontend/config/envio_nota.h"

#include <QSqlQuery>
#include <QVariant>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "app/dm_db.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/fyxo_nfe_envio_incerto.h"
#include "fiscal/webservices/services/web_services.h"
#include "frontend/config/pastas_fiscais.h"
#include "frontend/dados/dm_nfe.h"
#include "platform/atomic_file_writer.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace frontend {

namespace {

QVariant q(const std::string& s) { return QString::fromStdString(s); }

bool autorizacao(int cStat) { return cStat == 100 || cStat == 150; }

fiscal::webservices::WebServices* servicosDe(fiscal::FyxoNFe& nfe) {
  return dynamic_cast<fiscal::webservices::WebServices*>(nfe.WebServices());
}

// Answers that are no verdict on the note: the batch received or still being processed, and the
// duplicates the service layer settles by the query (204 this key, 539 this number).
bool semVeredito(int cStat) { return cStat == 0 || cStat == 103 || cStat == 104 || cStat == 105 || cStat == 204; }

std::string lerArquivo(const fs::path& arquivo) {
  std::ifstream f(arquivo, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

bool processada(const std::string& xml) {
  return xml.find("<protNFe") != std::string::npos && xml.find("<nProt>") != std::string::npos;
}

// The signed versions of `chave` kept on this machine: "<key>-nfe.xml" and "<key>-<n>-nfe.xml" in
// the documents folder and in the settings' save folder.
std::vector<fs::path> versoesGuardadas(const std::string& chave, const std::string& pastaSalvar) {
  std::vector<fs::path> pastas{pastas::Docs()};
  if (!pastaSalvar.empty()) pastas.emplace_back(pastaSalvar);
  std::vector<fs::path> achados;
  for (const fs::path& pasta : pastas) {
    std::error_code ec;
    for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
      const std::string nome = it->path().filename().string();
      if (nome.rfind(chave, 0) != 0 || nome.size() < 8) continue;
      if (platform::lower(nome.substr(nome.size() - 8)) != "-nfe.xml") continue;
      achados.push_back(it->path());
    }
  }
  return achados;
}

// Keeps a signed version that may have reached the authority: under "<key>-nfe.xml" in the
// documents folder when none is there, else under "<key>-<n>-nfe.xml"; never over another file.
// A version already kept (the same text) is not written twice.
void guardarVersaoAssinada(fiscal::NotaFiscal& nf) {
  const std::string xml = nf.XMLAssinado();
  const std::string chave = nf.NumID();
  if (xml.empty() || chave.size() != 44) return;
  const fs::path pasta = pastas::Docs();
  std::error_code ec;
  fs::create_directories(pasta, ec);
  for (int n = 0; n < 1000; ++n) {
    const fs::path arquivo = pastas::arquivo(pasta, n == 0 ? chave + "-nfe.xml" : chave + "-" + std::to_string(n) + "-nfe.xml");
    if (fs::exists(arquivo)) {
      if (lerArquivo(arquivo) == xml) return;
      continue;
    }
    platform::AtomicFileWriter w(arquivo);
    w.write(xml);
    w.commit();
    return;
  }
}

// The component's own save on signing must not write a new version over a file of the same key
// (a version the authority may hold): the new one goes under a name of its own.
void nomeProprioParaNovaVersao(fiscal::NotaFiscal& nf) {
  std::string alvo;
  try {
    alvo = nf.NomeArq().empty() ? nf.CalcularNomeArquivoCompleto() : nf.NomeArq();
  } catch (const std::exception&) {
    return;
  }
  if (!fs::exists(alvo)) return;
  const fs::path p(alvo);
  const std::string chave = nf.NumID();
  for (int n = 1; n < 1000; ++n) {
    const fs::path outro = p.parent_path() / (chave + "-" + std::to_string(n) + "-nfe.xml");
    if (!fs::exists(outro)) {
      nf.SetNomeArq(outro.string());
      return;
    }
  }
}

}  // namespace

std::string mensagemRecusada(long long numero, int cStat, const std::string& xMotivo) {
  return "A SEFAZ recusou a nota " + std::to_string(numero) + ": " + std::to_string(cStat) + " - " + xMotivo;
}

std::string mensagemIncerta(long long numero, const std::string& chave, const std::string& motivo) {
  return "Não foi possível confirmar o envio da nota " + std::to_string(numero) + " (chave " + chave + "): " + motivo +
         ". A nota pode ter sido autorizada: consulte-a antes de emitir de novo (NFC-e: \"Transmitir para SEFAZ\"; "
         "NF-e: \"&Consultar\" e \"&Gravar e Enviar\").";
}

std::string mensagemSemArquivo(const std::string& protocolo, const std::string& caminho, const std::string& motivo) {
  return "Nota autorizada, protocolo " + protocolo + ", mas não foi possível gravar o arquivo " + caminho + ": " +
         motivo + ".";
}

void gravarChaveAntesDoEnvio(DmDb& db, long long id, const std::string& chave) {
  db.executarSql("update nfe_dados set EMITIDA = 'N', CHAVENFE = ? where NFE_DADOS_ID = ? and coalesce(EMITIDA, '') <> 'S'",
                 {q(chave), QVariant(id)});
}

bool manterCodigoDaChave(fiscal::nfe::NFe& nota, const std::string& chaveGuardada) {
  const std::string guardada = platform::onlyDigits(chaveGuardada);
  if (guardada.size() != 44) return false;
  const fiscal::nfe::Ide& ide = nota.Ide;
  const auto tpEmis = platform::parseInt(fiscal::TpEmisToStr(ide.tpEmis));
  if (!tpEmis) return false;
  const int codigo = fiscal::ExtrairCodigoChaveAcesso(guardada);
  if (codigo <= 0) return false;
  const std::string montada = fiscal::GerarChaveAcesso(ide.cUF, ide.dEmi, nota.Emit.CNPJCPF, ide.serie, ide.nNF,
                                                       static_cast<int>(*tpEmis), codigo, ide.modelo, -1);
  if (montada != guardada) return false;
  nota.Ide.cNF = codigo;
  return true;
}

LinhaEnvio linhaDaNota(DmDb& db, long long id) {
  QSqlQuery r = db.session().execBound(
      "select coalesce(NFE_EMITENTE_ID, 1), coalesce(TIPOIMPRESSAO, 1), coalesce(NUMERO, 0) from nfe_dados where "
      "NFE_DADOS_ID = ?",
      {QVariant(id)});
  LinhaEnvio l;
  l.id = id;
  if (r.next()) {
    l.emitente = r.value(0).toInt();
    l.tipoImpressao = r.value(1).toInt() == 4 ? 4 : 1;
    l.numero = r.value(2).toLongLong();
  }
  return l;
}

ResultadoEnvio registrarAutorizada(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                                   const OpcoesEnvio& opcoes) {
  fiscal::NotaFiscal& nf = nfe.NotasFiscais().Items(0);
  const fiscal::nfe::NFe& doc = nf.NFe();
  ResultadoEnvio r;
  r.chave = nf.NumID();
  r.protocolo = doc.procNFe.nProt;
  r.cStat = doc.procNFe.cStat;
  r.xMotivo = doc.procNFe.xMotivo;
  // The row, the issuer's last number (never lowered) and the caller's writes land together.
  db.gravarEmTransacao([&] {
    dm.numeracao().elevarNumero(linha.emitente, linha.tipoImpressao, doc.Ide.nNF > 0 ? doc.Ide.nNF : linha.numero);
    db.executarSql("update nfe_dados set EMITIDA = 'S', PROTOCOLO = ?, CHAVENFE = ? where NFE_DADOS_ID = ?",
                   {q(r.protocolo), q(r.chave), QVariant(linha.id)});
    if (opcoes.comAutorizacao) opcoes.comAutorizacao(nf);
  });
  // The processed note takes "<key>-nfe.xml", replacing the signed version kept there before.
  const fs::path arquivo = pastas::arquivo(pastas::Docs(), r.chave + "-nfe.xml");
  try {
    if (!processada(nf.XMLOriginal())) throw std::runtime_error(kMsgArquivoNaoConfere);
    fs::create_directories(pastas::Docs());
    platform::AtomicFileWriter w(arquivo);
    w.write(nf.XMLOriginal());
    w.commit();
    r.desfecho = DesfechoEnvio::Autorizada;
  } catch (const std::exception& e) {
    r.desfecho = DesfechoEnvio::AutorizadaSemArquivo;
    r.mensagem = mensagemSemArquivo(r.protocolo, arquivo.string(), e.what());
  }
  return r;
}

ResultadoEnvio enviarEApurar(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                             const OpcoesEnvio& opcoes) {
  fiscal::NotaFiscal& nf = nfe.NotasFiscais().Items(0);
  const std::string chave = nf.NumID();
  const long long numero = nf.NFe().Ide.nNF > 0 ? nf.NFe().Ide.nNF : linha.numero;
  ResultadoEnvio r;
  r.chave = chave;
  nomeProprioParaNovaVersao(nf);
  try {
    nfe.Enviar(opcoes.lote, false, opcoes.sincrono, false);
  } catch (const fiscal::EFyxoNFeEnvioIncerto& e) {
    guardarVersaoAssinada(nf);
    r.desfecho = DesfechoEnvio::Incerta;
    r.mensagem = mensagemIncerta(numero, chave, e.Motivo.empty() ? e.what() : e.Motivo);
    return r;
  } catch (const std::exception& e) {
    // Every doubtful answer was settled by the service layer or raised as unknown above: what is
    // left is a refusal with the authority's code, or a failure before anything reached it.
    auto* ws = servicosDe(nfe);
    int cStat = nf.cStat();
    std::string xMotivo = nf.Msg();
    if (semVeredito(cStat) && ws) {
      cStat = ws->Enviar().cStat();
      xMotivo = ws->Enviar().xMotivo();
      if (semVeredito(cStat)) {
        cStat = ws->Retorno().cStat();
        xMotivo = ws->Retorno().xMotivo();
      }
    }
    if (!semVeredito(cStat) && !autorizacao(cStat)) {
      r.desfecho = DesfechoEnvio::Recusada;
      r.cStat = cStat;
      r.xMotivo = xMotivo;
      r.mensagem = mensagemRecusada(numero, cStat, xMotivo);
      db.executarSql("update nfe_dados set EMITIDA = 'E' where NFE_DADOS_ID = ? and coalesce(EMITIDA, '') <> 'S'",
                     {QVariant(linha.id)});
      return r;
    }
    r.desfecho = DesfechoEnvio::Falha;
    r.mensagem = e.what();
    return r;
  }
  if (!nf.Confirmada() || nf.NFe().procNFe.nProt.empty() || platform::onlyDigits(nf.NFe().procNFe.chNFe) != chave) {
    // Sending returned without this note's own authorisation: never recorded as a success.
    guardarVersaoAssinada(nf);
    r.desfecho = DesfechoEnvio::Incerta;
    r.mensagem = mensagemIncerta(numero, chave, "a resposta da SEFAZ não trouxe a autorização desta nota");
    return r;
  }
  ResultadoEnvio autorizada = registrarAutorizada(db, dm, nfe, linha, opcoes);
  // The component's own filing of the processed note (its settings' folder) failing is told too.
  if (auto* ws = servicosDe(nfe); ws && autorizada.desfecho == DesfechoEnvio::Autorizada)
    for (const auto& f : ws->FalhasGravacao())
      if (platform::onlyDigits(f.Chave) == chave || f.Chave.empty()) {
        autorizada.desfecho = DesfechoEnvio::AutorizadaSemArquivo;
        autorizada.mensagem = mensagemSemArquivo(autorizada.protocolo, f.Arquivo, f.Motivo);
        break;
      }
  return autorizada;
}

namespace {

// Loads into the component the version of `chave` whose digest is `digVal` (the note held first,
// then the versions kept on this machine). False when none is.
bool carregarVersao(fiscal::FyxoNFe& nfe, const std::string& chave, const std::string& digVal,
                    const std::string& pastaSalvar, const std::string& emMemoria) {
  auto confere = [&] {
    const auto& notas = nfe.NotasFiscais();
    if (notas.Count() != 1) return false;
    const auto& n = notas.Items(0);
    return n.NumID() == chave &&
           (digVal.empty() || platform::upper(n.NFe().signature.DigestValue) == platform::upper(digVal));
  };
  if (!emMemoria.empty()) {
    nfe.NotasFiscais().Clear();
    try {
      nfe.NotasFiscais().LoadFromString(emMemoria);
      if (confere()) return true;
    } catch (const std::exception&) {
    }
  }
  for (const fs::path& arquivo : versoesGuardadas(chave, pastaSalvar)) {
    nfe.NotasFiscais().Clear();
    try {
      nfe.NotasFiscais().LoadFromFile(arquivo.string());
      if (confere()) return true;
    } catch (const std::exception&) {
    }
  }
  nfe.NotasFiscais().Clear();
  return false;
}

}  // namespace

SituacaoAntesDoReenvio consultarAntesDoReenvio(fiscal::FyxoNFe& nfe, const std::string& chave,
                                               const std::string& pastaSalvar) {
  SituacaoAntesDoReenvio s;
  // A text that is no valid key was never sent: there is nothing to ask.
  if (!fiscal::ValidarChave(chave)) {
    s.tipo = SituacaoAntesDoReenvio::Tipo::Desconhecida;
    return s;
  }
  auto* ws = servicosDe(nfe);
  // The note the component holds, kept to be joined to the protocol or sent after a 217.
  std::string emMemoria;
  if (nfe.NotasFiscais().Count() > 0) {
    auto& n = nfe.NotasFiscais().Items(0);
    emMemoria = n.XMLAssinado().empty() ? n.XMLOriginal() : n.XMLAssinado();
  }
  try {
    if (!ws) throw std::runtime_error("Serviços da SEFAZ não associados");
    // Asked by the key alone: which version the authority holds is read from its protocol.
    ws->SetConsultaNFeChave(chave);
    ws->SetConsultaExtrairEventos(false);
    auto& notas = nfe.NotasFiscais();
    std::vector<std::string> guardadas;
    for (int i = 0; i < notas.Count(); ++i) guardadas.push_back(notas.Items(i).XMLOriginal());
    notas.Clear();
    try {
      ws->ConsultaExecutar();
    } catch (...) {
      for (const std::string& x : guardadas) notas.LoadFromString(x);
      throw;
    }
    s.cStat = ws->Consulta().cStat();
    s.xMotivo = ws->Consulta().XMotivo();
    if (s.cStat == 217) {
      for (const std::string& x : guardadas) notas.LoadFromString(x);
      s.tipo = SituacaoAntesDoReenvio::Tipo::Desconhecida;
      return s;
    }
    if (!autorizacao(s.cStat)) {
      s.tipo = s.cStat == 0 ? SituacaoAntesDoReenvio::Tipo::Incerta : SituacaoAntesDoReenvio::Tipo::Outra;
      s.motivo = s.xMotivo.empty() ? "a consulta da nota não teve resposta legível" : s.xMotivo;
      return s;
    }
    s.tipo = SituacaoAntesDoReenvio::Tipo::Autorizada;
    s.protocolo = ws->Consulta().protNFe().nProt;
    const std::string digVal = ws->Consulta().protNFe().digVal;
    if (!carregarVersao(nfe, chave, digVal, pastaSalvar, emMemoria)) {
      s.motivo = kMsgArquivoNaoConfere;
      return s;
    }
    // The version found, asked again with the note loaded: the protocol joined to it.
    nfe.Consultar();
  } catch (const std::exception& e) {
    if (s.tipo != SituacaoAntesDoReenvio::Tipo::Autorizada) {
      s.tipo = SituacaoAntesDoReenvio::Tipo::Incerta;
      s.motivo = e.what();
    } else {
      s.motivo = e.what();
    }
  }
  return s;
}

std::optional<ResultadoEnvio> registrarConsulta(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                                                const std::string& chave, const SituacaoAntesDoReenvio& s,
                                                const OpcoesEnvio& opcoes) {
  using Tipo = SituacaoAntesDoReenvio::Tipo;
  ResultadoEnvio r;
  r.chave = chave;
  r.cStat = s.cStat;
  r.xMotivo = s.xMotivo;
  switch (s.tipo) {
    case Tipo::Desconhecida:
      return std::nullopt;
    case Tipo::Outra:
      r.desfecho = DesfechoEnvio::SituacaoNaSefaz;
      r.mensagem = std::to_string(s.cStat) + " - " + s.xMotivo;
      return r;
    case Tipo::Incerta:
      r.desfecho = DesfechoEnvio::Incerta;
      r.mensagem = mensagemIncerta(linha.numero, chave, s.motivo);
      return r;
    case Tipo::Autorizada:
      break;
  }
  if (s.motivo.empty() && nfe.NotasFiscais().Count() == 1 && nfe.NotasFiscais().Items(0).Confirmada())
    return registrarAutorizada(db, dm, nfe, linha, opcoes);
  // The authority holds the key authorised but no version kept here is the one it authorised:
  // the row says so (it must never be sent again), the file is not made up.
  r.protocolo = s.protocolo;
  db.gravarEmTransacao([&] {
    dm.numeracao().elevarNumero(linha.emitente, linha.tipoImpressao, linha.numero);
    db.executarSql("update nfe_dados set EMITIDA = 'S', PROTOCOLO = ?, CHAVENFE = ? where NFE_DADOS_ID = ?",
                   {q(r.protocolo), q(chave), QVariant(linha.id)});
  });
  r.desfecho = DesfechoEnvio::AutorizadaSemArquivo;
  r.mensagem = mensagemSemArquivo(r.protocolo, pastas::arquivo(pastas::Docs(), chave + "-nfe.xml").string(),
                                  s.motivo.empty() ? kMsgArquivoNaoConfere : s.motivo);
  return r;
}

std::optional<ResultadoEnvio> apurarAntesDoReenvio(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                                                   const std::string& chave, const OpcoesEnvio& opcoes,
                                                   const std::string& pastaSalvar) {
  return registrarConsulta(db, dm, nfe, linha, chave, consultarAntesDoReenvio(nfe, chave, pastaSalvar), opcoes);
}

ResultadoEnvio enviarDepoisDaConsulta(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                                      bool reenvio, const std::function<bool()>& preparar, const OpcoesEnvio& opcoes,
                                      const std::string& pastaSalvar) {
  if (!preparar()) return {};
  fiscal::NotaFiscal& nf = nfe.NotasFiscais().Items(0);
  // The key the note goes with is the row's before the first byte leaves.
  gravarChaveAntesDoEnvio(db, linha.id, nf.NumID());
  ResultadoEnvio r = enviarEApurar(db, dm, nfe, linha, opcoes);
  if (reenvio && r.desfecho == DesfechoEnvio::Incerta) {
    if (auto depois = apurarAntesDoReenvio(db, dm, nfe, linha, r.chave, opcoes, pastaSalvar);
        depois && depois->autorizada())
      return *depois;
  }
  return r;
}

ResultadoEnvio enviarOuReenviar(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                                const std::string& chave, const std::function<bool()>& preparar,
                                const OpcoesEnvio& opcoes, const std::string& pastaSalvar) {
  const bool reenvio = !chave.empty();
  if (reenvio)
    if (auto r = apurarAntesDoReenvio(db, dm, nfe, linha, chave, opcoes, pastaSalvar)) return *r;
  return enviarDepoisDaConsulta(db, dm, nfe, linha, reenvio, preparar, opcoes, pastaSalvar);
}

std::string completarArquivoAutorizada(fiscal::FyxoNFe& nfe, const std::string& chave, const std::string& pastaSalvar) {
  const SituacaoAntesDoReenvio s = consultarAntesDoReenvio(nfe, chave, pastaSalvar);
  if (s.tipo != SituacaoAntesDoReenvio::Tipo::Autorizada) return s.motivo.empty() ? s.xMotivo : s.motivo;
  if (!s.motivo.empty()) return s.motivo;
  fiscal::NotaFiscal& nf = nfe.NotasFiscais().Items(0);
  if (!processada(nf.XMLOriginal())) return kMsgArquivoNaoConfere;
  const fs::path arquivo = pastas::arquivo(pastas::Docs(), chave + "-nfe.xml");
  try {
    fs::create_directories(pastas::Docs());
    platform::AtomicFileWriter w(arquivo);
    w.write(nf.XMLOriginal());
    w.commit();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

std::string completarArquivoSeFaltar(fiscal::FyxoNFe& nfe, const std::string& chave, const std::string& pastaSalvar) {
  const fs::path arquivo = pastas::arquivo(pastas::Docs(), chave + "-nfe.xml");
  if (fs::exists(arquivo) && processada(lerArquivo(arquivo))) return {};
  // Only a signed version kept here can be joined to the protocol; without one the caller asks
  // for the note's file as it always did.
  if (!fiscal::ValidarChave(chave) || versoesGuardadas(chave, pastaSalvar).empty()) return {};
  const std::string erro = completarArquivoAutorizada(nfe, chave, pastaSalvar);
  nfe.NotasFiscais().Clear();
  return erro;
}

}  // namespace frontend
