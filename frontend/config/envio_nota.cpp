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
#include "fiscal/component/xml_utf8.h"
#include "fiscal/nfe/proc_nfe.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/fyxo_nfe_envio_incerto.h"
#include "fiscal/vocabulary/xml_original.h"
#include "fiscal/webservices/services/protocolo_nota.h"
#include "fiscal/webservices/services/ret_cons_sit_nfe.h"
#include "fiscal/webservices/services/web_services.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/documento_da_nota.h"
#include "frontend/dados/pastas_fiscais.h"
#include "frontend/dados/situacao_nota.h"
#include "platform/text.h"

namespace fs = std::filesystem;
namespace arq = frontend::arquivo;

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

// A document that carries the authority's protocol, with its number.
bool processada(const std::string& xml) {
  const fiscal::XmlOriginal doc(xml);
  const auto* prot = doc.primeiro("protNFe");
  return prot && !platform::trimmed(doc.valor("nProt", prot).value_or("")).empty();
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

// This station's copy of a signed version that may have reached the authority (the archive holds
// it already): under "<key>-nfe.xml" in the documents folder when none is there, else under
// "<key>-<n>-nfe.xml"; never over another file. A version already kept (the same text) is not
// written twice, and a copy that cannot be written stops nothing (the component tells it).
void copiarVersaoAssinada(fiscal::NotaFiscal& nf) try {
  const std::string xml = nf.XMLAssinado();
  const std::string chave = nf.NumID();
  if (xml.empty() || chave.size() != 44) return;
  const fs::path pasta = pastas::Docs();
  for (int n = 0; n < 1000; ++n) {
    const fs::path arquivo = pastas::arquivo(pasta, n == 0 ? chave + "-nfe.xml" : chave + "-" + std::to_string(n) + "-nfe.xml");
    std::error_code ec;
    if (fs::exists(arquivo, ec)) {
      if (lerArquivo(arquivo) == xml) return;
      continue;
    }
    nf.Componente().GravarCopia(arquivo, xml);
    return;
  }
} catch (const std::exception&) {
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


// The signed note as it goes inside the batch (its NFe element, as written) behind the XML
// declaration: the bytes the archive keeps as the version sent.
std::string comoEnviada(const std::string& assinado) {
  const fiscal::XmlOriginal nota(assinado);
  const auto* nfe = nota.primeiro("NFe");
  if (!nfe) throw std::runtime_error("A nota assinada não contém o elemento NFe");
  std::string texto(fiscal::kDeclaracaoUTF8);
  texto.append(nota.original(nfe));
  return texto;
}

// The authorisation protocol as the authority answered it, to be joined to a stored version.
struct ProtocoloRecebido {
  std::string xml;     // the protNFe element
  std::string versao;  // the layout written on nfeProc
  std::string digVal;  // the digest of the version it authorises
};

// The protocol the component joined to its note (the note's XML is then the nfeProc it made), as
// the authority wrote it. The digest it names is read from that very element: a protocol whose
// digVal cannot be read there is joined to no version.
ProtocoloRecebido protocoloDaNota(const fiscal::NotaFiscal& nf) {
  ProtocoloRecebido p;
  const fiscal::XmlOriginal doc(nf.XMLOriginal());
  const auto* proc = doc.primeiro("nfeProc");
  const auto* prot = doc.primeiro("protNFe", proc);
  if (!prot) return p;
  p.xml = std::string(doc.original(prot));
  p.versao = proc ? fiscal::XmlOriginal::atributo(proc, "versao").value_or("") : nf.NFe().procNFe.Versao;
  if (p.versao.empty()) p.versao = fiscal::XmlOriginal::atributo(prot, "versao").value_or("");
  p.digVal = platform::trim(doc.valor("digVal", prot).value_or(""));
  return p;
}

// The nfeProc of a stored signed version and its protocol (the processed-note wrapper the
// component writes). Nothing when the wrapper cannot be made.
std::optional<std::string> montarAutorizada(fiscal::FyxoNFe& nfe, const std::string& versaoAssinada,
                                            const ProtocoloRecebido& p) {
  fiscal::nfe::ProcNFe proc;
  proc.XML_NFe = fiscal::webservices::DFeWebService::SemDeclaracaoXml(versaoAssinada);
  proc.XML_prot = p.xml;
  proc.Versao = p.versao;
  fiscal::webservices::protocolo::AjustarOpcoes(nfe, proc.Gerador.Opcoes);
  if (!proc.GerarXML()) return std::nullopt;
  return proc.Gerador.ArquivoFormatoXML;
}

// Each procEventoNFe of a protocol query's answer as a document of the archive (results 135, 136
// and 155 only: an event the authority registered).
std::vector<arq::Documento> eventosDaResposta(long long idnfe, const std::vector<std::string>& eventos) {
  std::vector<arq::Documento> docs;
  for (const std::string& xml : eventos) {
    const fiscal::XmlOriginal doc(xml);
    const auto* evento = doc.primeiro("evento");
    const auto* ret = doc.primeiro("retEvento");
    if (!evento || !ret) continue;
    const auto texto = [&](const fiscal::XmlOriginal::Elemento* de, std::string_view nome) {
      return doc.valor(nome, de).value_or("");
    };
    const auto cStat = platform::parseInt(texto(ret, "cStat"));
    if (!cStat || (*cStat != 135 && *cStat != 136 && *cStat != 155)) continue;
    const auto tp = platform::parseInt(texto(evento, "tpEvento"));
    const auto seq = platform::parseInt(texto(evento, "nSeqEvento"));
    const std::string chave = platform::onlyDigits(texto(evento, "chNFe"));
    if (!tp || !seq || chave.size() != 44) continue;
    arq::Documento d;
    d.nfeDadosId = idnfe;
    d.chave = chave;
    d.tipo = arq::Tipo::Evento;
    d.tpEvento = static_cast<int>(*tp);
    d.nSeqEvento = static_cast<int>(*seq);
    d.protocolo = texto(ret, "nProt");
    d.digestValue = arq::digestDoDocumento(xml);
    d.xml = xml;
    docs.push_back(std::move(d));
  }
  return docs;
}

// Inside the settling transaction: the `autorizada` row of `chave`, made of the stored version
// whose digest is the protocol's digVal. Returns why none was stored (empty when the archive
// holds the key's authorised document now, stored here or by another station first).
// The component's note of `chave`, when it is the version whose digest the protocol names and its
// signature holds (a version sent before the archive existed, found in this station's files or
// still in memory): stored now as that key's signed version, inside the caller's transaction, and
// returned. Nothing for any other note: a protocol is never joined to a version it does not name.
std::optional<std::string> guardarVersaoDoComponente(DmDb& db, fiscal::FyxoNFe& nfe, long long idnfe,
                                                     const std::string& chave, const std::string& digVal) {
  if (nfe.NotasFiscais().Count() != 1) return std::nullopt;
  fiscal::NotaFiscal& nf = nfe.NotasFiscais().Items(0);
  if (nf.NumID() != chave) return std::nullopt;
  try {
    const std::string texto = comoEnviada(nf.Assinada() ? nf.XMLAssinado() : nf.XMLOriginal());
    if (platform::upper(arq::digestDoDocumento(texto)) != platform::upper(digVal)) return std::nullopt;
    if (!nf.VerificarAssinatura()) return std::nullopt;
    const arq::ResultadoGuarda g = arq::guardar(db, arq::documentoAssinado(idnfe, texto));
    return g.guarda == arq::Guarda::Diferente ? arq::ler(db, g.registro.id) : texto;
  } catch (const platform::db::DbError&) {
    throw;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The key's authorised document (nfeProc) as the settling stores it: the stored version whose
// digest is the protocol's digVal, joined to the protocol. Returns why none could be made (empty
// when `d` holds it).
std::string montarDocumentoAutorizado(DmDb& db, fiscal::FyxoNFe& nfe, long long idnfe, const std::string& chave,
                                      const std::string& nProt, const ProtocoloRecebido& p,
                                      const std::string& assinadaGuardada, arq::Documento& d) {
  if (p.digVal.empty() || p.xml.empty()) return kMsgArquivoNaoConfere;
  // The signed version the caller stored and committed itself, when the protocol names it: no
  // need to read it back.
  std::optional<std::string> versao;
  if (!assinadaGuardada.empty() && arq::digestDoDocumento(assinadaGuardada) == p.digVal)
    versao = assinadaGuardada;
  else
    versao = arq::lerAssinada(db, chave, p.digVal);
  if (!versao) versao = guardarVersaoDoComponente(db, nfe, idnfe, chave, p.digVal);
  if (!versao) return kMsgArquivoNaoConfere;
  std::optional<std::string> proc = montarAutorizada(nfe, *versao, p);
  if (!proc) return kMsgArquivoNaoConfere;
  d = arq::Documento{};
  d.nfeDadosId = idnfe;
  d.chave = chave;
  d.tipo = arq::Tipo::Autorizada;
  d.protocolo = nProt;
  d.digestValue = arq::digestDoDocumento(*versao);
  d.xml = std::move(*proc);
  return {};
}

// The authorised document of a note already authorised, stored when its slot is free (a row lost
// to a restore): the server takes it only with the note's own key and protocol. A row already in
// the slot stands as it is.
std::string arquivarAutorizada(DmDb& db, fiscal::FyxoNFe& nfe, long long idnfe, const std::string& chave,
                               const std::string& nProt, const ProtocoloRecebido& p) {
  arq::Documento d;
  const std::string semDocumento = montarDocumentoAutorizado(db, nfe, idnfe, chave, nProt, p, {}, d);
  if (semDocumento.empty()) arq::guardar(db, d);
  return semDocumento;
}

// This station's copy of the key's authorised document, written from the archive's bytes. Returns
// why the archive could not give it (empty when it did): the copy itself is best effort, its
// failure told by the component and never the outcome's.
std::string copiarAutorizada(DmDb& db, fiscal::FyxoNFe& nfe, const std::string& chave) {
  try {
    const std::optional<std::string> xml = arq::lerAutorizada(db, chave);
    if (!xml) return kMsgArquivoNaoConfere;
    nfe.GravarCopia(frontend::documento_da_nota::arquivoDaEstacao(chave), *xml);
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// The settling transaction of an authorised key: the issuer's last number, the caller's writes,
// the row 'S' with the protocol and key, the authorised document and the answer's events; then the
// documents folder's copy from the archive. The caller's writes come before the row turns 'S': an
// authorised note's rows are not rewritten after it. A row already authorised or cancelled keeps
// its state, protocol and key (a query of such a note, or a later send's, changes none of them).
ResultadoEnvio assentarAutorizada(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                                  ResultadoEnvio r, long long numero, const ProtocoloRecebido& p,
                                  const std::function<void()>& comAutorizacao,
                                  const std::vector<arq::Documento>& eventos = {},
                                  const std::string& assinadaGuardada = {}, bool numeroJaContado = false) {
  std::string semDocumento;
  std::string autorizadaGuardada;  // the authorised document this transaction stored
  std::string genuina;             // the document made from the authority's answer
  const fs::path arquivo = frontend::documento_da_nota::arquivoDaEstacao(r.chave);
  try {
    db.gravarEmTransacao([&] {
      autorizadaGuardada.clear();
      genuina.clear();
      if (!numeroJaContado) dm.numeracao().elevarNumero(linha.emitente, linha.tipoImpressao, numero);
      if (comAutorizacao) comAutorizacao();
      arq::Documento d;
      semDocumento = montarDocumentoAutorizado(db, nfe, linha.id, r.chave, r.protocolo, p, assinadaGuardada, d);
      genuina = d.xml;
      try {
        if (!semDocumento.empty()) {
          marcarAutorizadaSemDocumento(db, linha.id, r.chave, r.protocolo);
        } else if (marcarAutorizada(db, linha.id, {r.chave, r.protocolo, d.digestValue, d.xml}) ==
                   Assentamento::Guardado) {
          autorizadaGuardada = std::move(d.xml);
        }
      } catch (const NotaJaEmitida&) {
        // A row already authorised or cancelled keeps its state, protocol and key; its document
        // goes in only where the archive lacks one, and only under its own protocol.
        if (semDocumento.empty()) {
          try {
            arq::guardar(db, d);
          } catch (const platform::db::ConexaoNaoRefeita&) {
            throw;
          } catch (const platform::db::DbError&) {
          }
        }
      }
      for (const arq::Documento& e : eventos) arq::guardar(db, e);
    });
  } catch (const OutroDocumentoAutorizado&) {
    // Nothing of the transaction was committed: the row stays as it was, with its key. The
    // authority's document is not lost: this station keeps it where the shop looks for it.
    try {
      if (!genuina.empty()) nfe.GravarCopia(arquivo, genuina);
    } catch (const std::exception&) {
    }
    r.desfecho = DesfechoEnvio::OutroDocumento;
    r.mensagem = mensagemOutroDocumentoGuardado(linha.tipoImpressao, numero, r.protocolo);
    return r;
  }
  std::string erro = semDocumento;
  if (erro.empty() && !autorizadaGuardada.empty()) {
    // The copy of the bytes just committed, not read back.
    try {
      nfe.GravarCopia(arquivo, autorizadaGuardada);
    } catch (const std::exception& e) {
      erro = e.what();
    }
  } else if (erro.empty()) {
    erro = copiarAutorizada(db, nfe, r.chave);
  }
  if (erro.empty()) {
    r.desfecho = DesfechoEnvio::Autorizada;
  } else {
    r.desfecho = DesfechoEnvio::AutorizadaSemArquivo;
    r.mensagem = mensagemSemArquivo(r.protocolo, arquivo.string(), erro);
  }
  return r;
}

// Whether the archive holds the note's signed version (its key and digest).
bool versaoGuardada(DmDb& db, const fiscal::NotaFiscal& nf) {
  const std::string digest = platform::upper(nf.NFe().signature.DigestValue);
  if (!nf.Assinada() || digest.empty()) return false;
  for (const arq::Registro& r : arq::registros(db, nf.NumID(), arq::Tipo::Assinada))
    if (platform::upper(r.digestValue) == digest) return true;
  return false;
}

}  // namespace

std::string mensagemRecusada(long long numero, int cStat, const std::string& xMotivo) {
  return "A SEFAZ recusou a nota " + std::to_string(numero) + ": " + std::to_string(cStat) + " - " + xMotivo;
}

std::string mensagemOutroDocumentoGuardado(int tipoImpressao, long long numero, const std::string& protocolo) {
  const std::string n = std::to_string(numero);
  return tipoImpressao == 4
             ? "A NFC-e nº " + n + " foi autorizada pela SEFAZ (protocolo " + protocolo +
                   "), mas o banco guarda outro documento para esta chave: a venda não foi registrada como "
                   "autorizada. Chame o responsável pelo sistema."
             : "A NF-e nº " + n + " foi autorizada pela SEFAZ (protocolo " + protocolo +
                   "), mas o banco guarda outro documento para esta chave: a nota não foi registrada como "
                   "autorizada. Chame o responsável pelo sistema.";
}

std::string mensagemIncerta(int tipoImpressao, long long numero, const std::string& chave,
                            const std::string& motivo) {
  const std::string n = std::to_string(numero);
  // The clerk reads what happened and who settles it; the technical text follows for whoever
  // looks into it. A caption quoted there loses its keyboard mark.
  const std::string frase =
      tipoImpressao == 4
          ? "A SEFAZ não respondeu; a venda nº " + n +
                " ficou pendente. O gerente confirma em NFC-e → Transmitir para SEFAZ."
          : "A SEFAZ não respondeu; a NF-e nº " + n + " ficou pendente. Confirme em NF-e → Consultar.";
  return frase + "\nDetalhes: chave " + chave + ": " + semMnemonico(motivo);
}

std::string mensagemQuedaDepoisDoEnvio(int tipoImpressao, long long numero, bool conexaoCaiu) {
  const std::string n = std::to_string(numero);
  const std::string abertura = conexaoCaiu ? "A conexão com o banco de dados caiu depois do envio: "
                                           : "Não foi possível gravar a resposta da SEFAZ: ";
  return tipoImpressao == 4 ? abertura + "a NFC-e nº " + n +
                                  " pode ter sido autorizada e será conferida na próxima venda (ou em NFC-e → "
                                  "Transmitir para SEFAZ)."
                            : abertura + "a NF-e nº " + n + " pode ter sido autorizada; confira-a em NF-e → Consultar.";
}

std::string semMnemonico(const std::string& texto) {
  // "&&" is a literal ampersand in a caption; a single "&" only marks the next letter.
  std::string r;
  r.reserve(texto.size());
  for (size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] != '&') {
      r += texto[i];
    } else if (i + 1 < texto.size() && texto[i + 1] == '&') {
      r += '&';
      ++i;
    } else if (i + 1 < texto.size() && texto[i + 1] != ' ') {
      continue;
    } else {
      r += '&';
    }
  }
  return r;
}

std::string mensagemSemArquivo(const std::string& protocolo, const std::string& caminho, const std::string& motivo) {
  return "Nota autorizada, protocolo " + protocolo + ", mas não foi possível gravar o arquivo " + caminho + ": " +
         motivo + ".";
}

void guardarVersaoAssinada(DmDb& db, fiscal::NotaFiscal& nf, long long idnfe) {
  if (!nf.Assinada()) nf.Assinar();
  std::string texto = comoEnviada(nf.XMLAssinado());
  const arq::ResultadoGuarda g = arq::guardar(db, arq::documentoAssinado(idnfe, texto));
  // The slot of this key and digest holds other bytes of the same signed content: those are the
  // version kept, so those are the ones that go.
  if (g.guarda == arq::Guarda::Diferente) texto = arq::ler(db, g.registro.id);
  nf.SetXMLAssinado(texto);
}

void gravarChaveAntesDoEnvio(DmDb& db, fiscal::NotaFiscal& nf, long long id) {
  // Signed and checked before the transaction opens: a note that cannot be signed or breaks the
  // schema leaves nothing, and no row waits on the signature.
  if (!nf.Assinada()) {
    nomeProprioParaNovaVersao(nf);
    nf.Assinar();
  }
  nf.Validar();
  db.gravarEmTransacao([&] {
    guardarVersaoAssinada(db, nf, id);
    marcarEnviando(db, id, nf.NumID());
  });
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
  // The row, the issuer's last number (never lowered), the caller's writes and the authorised
  // document land together.
  return assentarAutorizada(db, dm, nfe, linha, r, doc.Ide.nNF > 0 ? doc.Ide.nNF : linha.numero, protocoloDaNota(nf),
                            [&] {
                              if (opcoes.comAutorizacao) opcoes.comAutorizacao(nf);
                            },
                            {}, opcoes.assinadaGuardada, opcoes.numeroJaContado);
}

namespace {

// The database's failure without a sentence that would say nothing was written.
std::string detalhesDoBanco(const platform::db::DbError& e) {
  if (const auto* c = dynamic_cast<const platform::db::ConexaoNaoRefeita*>(&e)) return c->detalhes();
  return e.what();
}

// enviarEApurar for a note whose signed version the archive holds.
ResultadoEnvio enviarGuardadaEApurar(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                                     const OpcoesEnvio& opcoes) {
  fiscal::NotaFiscal& nf = nfe.NotasFiscais().Items(0);
  const std::string chave = nf.NumID();
  const long long numero = nf.NFe().Ide.nNF > 0 ? nf.NFe().Ide.nNF : linha.numero;
  ResultadoEnvio r;
  r.chave = chave;
  try {
    nfe.Enviar(opcoes.lote, false, opcoes.sincrono, false);
  } catch (const fiscal::EFyxoNFeEnvioIncerto& e) {
    copiarVersaoAssinada(nf);
    r.desfecho = DesfechoEnvio::Incerta;
    r.mensagem = mensagemIncerta(linha.tipoImpressao, numero, chave, e.Motivo.empty() ? e.what() : e.Motivo);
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
      try {
        marcarRecusada(db, linha.id);
      } catch (const platform::db::DbError& erroBanco) {
        // The refusal stands; the row stays 'N' and the next query of the note settles it.
        r.mensagem += "\r\nDetalhes: " + detalhesDoBanco(erroBanco);
      }
      return r;
    }
    r.desfecho = DesfechoEnvio::Falha;
    r.mensagem = e.what();
    return r;
  }
  if (!nf.Confirmada() || nf.NFe().procNFe.nProt.empty() || platform::onlyDigits(nf.NFe().procNFe.chNFe) != chave) {
    // Sending returned without this note's own authorisation: never recorded as a success.
    copiarVersaoAssinada(nf);
    r.desfecho = DesfechoEnvio::Incerta;
    r.mensagem =
        mensagemIncerta(linha.tipoImpressao, numero, chave, "a resposta da SEFAZ não trouxe a autorização desta nota");
    return r;
  }
  if (opcoes.antesDeRegistrar) {
    try {
      opcoes.antesDeRegistrar(nf);
    } catch (...) {
      // What the caller runs beside the recording never decides the outcome.
    }
  }
  ResultadoEnvio autorizada;
  try {
    autorizada = registrarAutorizada(db, dm, nfe, linha, opcoes);
  } catch (const platform::db::DbError& e) {
    // The note went out and came back authorised, but its answer could not be recorded (the
    // database away past the reconnect's wait): never "nothing was written". The row keeps its
    // key, so the next query of it (the next sale's settling, for an NFC-e) records the answer.
    copiarVersaoAssinada(nf);
    r.desfecho = DesfechoEnvio::Incerta;
    const bool caiu = dynamic_cast<const platform::db::ConexaoNaoRefeita*>(&e) != nullptr;
    r.mensagem = mensagemQuedaDepoisDoEnvio(linha.tipoImpressao, numero, caiu) + "\r\nDetalhes: " + detalhesDoBanco(e);
    return r;
  }
  return autorizada;
}

// Falha with the text of a note that could not be signed, checked or stored: nothing was sent.
ResultadoEnvio naoEnviada(const std::string& chave, const std::string& motivo) {
  ResultadoEnvio r;
  r.chave = chave;
  r.desfecho = DesfechoEnvio::Falha;
  r.mensagem = motivo;
  return r;
}

}  // namespace

ResultadoEnvio enviarEApurar(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                             const OpcoesEnvio& opcoes) {
  fiscal::NotaFiscal& nf = nfe.NotasFiscais().Items(0);
  // No document reaches the authority unless its bytes are committed to the archive.
  try {
    const bool guardadaPeloChamador =
        !opcoes.assinadaGuardada.empty() && nf.Assinada() && nf.XMLAssinado() == opcoes.assinadaGuardada;
    if (!guardadaPeloChamador && !versaoGuardada(db, nf)) gravarChaveAntesDoEnvio(db, nf, linha.id);
  } catch (const std::exception& e) {
    return naoEnviada(nf.NumID(), e.what());
  }
  return enviarGuardadaEApurar(db, dm, nfe, linha, opcoes);
}

namespace {

// Loads into the component the version of `chave` whose digest is `digVal`: the ones stored in
// the archive first (when `db` is given), then the note held, then the versions kept on this
// machine. False when none is.
bool carregarVersao(DmDb* db, fiscal::FyxoNFe& nfe, const std::string& chave, const std::string& digVal,
                    const std::string& pastaSalvar, const std::string& emMemoria) {
  auto confere = [&] {
    const auto& notas = nfe.NotasFiscais();
    if (notas.Count() != 1) return false;
    const auto& n = notas.Items(0);
    return n.NumID() == chave &&
           (digVal.empty() || platform::upper(n.NFe().signature.DigestValue) == platform::upper(digVal));
  };
  auto carregar = [&](const std::string& texto) {
    nfe.NotasFiscais().Clear();
    try {
      nfe.NotasFiscais().LoadFromString(texto);
      return confere();
    } catch (const std::exception&) {
      return false;
    }
  };
  if (db) {
    try {
      if (!digVal.empty()) {
        if (auto v = arq::lerAssinada(*db, chave, digVal); v && carregar(*v)) return true;
      } else {
        for (const std::string& v : arq::lerAssinadas(*db, chave))
          if (carregar(v)) return true;
      }
    } catch (const arq::ArquivoCorrompido&) {
      // A stored version that cannot be trusted is never sent nor joined: the copies are tried.
    }
  }
  if (!emMemoria.empty() && carregar(emMemoria)) return true;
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

// Each procEventoNFe of the query's answer, as written, behind the XML declaration.
std::vector<std::string> eventosDoTexto(const std::string& retorno) {
  std::vector<std::string> eventos;
  const fiscal::XmlOriginal doc(retorno);
  for (const auto* e : doc.todos("procEventoNFe"))
    eventos.push_back(std::string(fiscal::kDeclaracaoUTF8).append(doc.original(e)));
  return eventos;
}

SituacaoAntesDoReenvio consultar(DmDb* db, fiscal::FyxoNFe& nfe, const std::string& chave,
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
    emMemoria = n.Assinada() ? n.XMLAssinado() : n.XMLOriginal();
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
    s.digVal = ws->Consulta().protNFe().digVal;
    {
      // The protocol element as the component reads it from the answer, to be joined to the
      // stored version whatever this station holds.
      fiscal::webservices::RetConsSitNFe ret(ws->Consulta().VersaoServico);
      ret.XmlRetorno = ws->Consulta().RetWS;
      ret.LerXml();
      s.xmlProtNFe = ret.XMLprotNFe;
      s.versao = ret.versao.empty() ? ws->Consulta().VersaoServico : ret.versao;
      s.eventos = eventosDoTexto(ws->Consulta().RetWS);
    }
    if (!carregarVersao(db, nfe, chave, s.digVal, pastaSalvar, emMemoria)) {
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

}  // namespace

SituacaoAntesDoReenvio consultarAntesDoReenvio(fiscal::FyxoNFe& nfe, const std::string& chave,
                                               const std::string& pastaSalvar) {
  return consultar(nullptr, nfe, chave, pastaSalvar);
}

SituacaoAntesDoReenvio consultarAntesDoReenvio(DmDb& db, fiscal::FyxoNFe& nfe, const std::string& chave,
                                               const std::string& pastaSalvar) {
  return consultar(&db, nfe, chave, pastaSalvar);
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
      r.mensagem = mensagemIncerta(linha.tipoImpressao, linha.numero, chave, s.motivo);
      return r;
    case Tipo::Autorizada:
      break;
  }
  const std::vector<arq::Documento> eventos = eventosDaResposta(linha.id, s.eventos);
  if (s.motivo.empty() && nfe.NotasFiscais().Count() == 1 && nfe.NotasFiscais().Items(0).Confirmada()) {
    fiscal::NotaFiscal& nf = nfe.NotasFiscais().Items(0);
    r.protocolo = nf.NFe().procNFe.nProt;
    r.cStat = nf.NFe().procNFe.cStat;
    r.xMotivo = nf.NFe().procNFe.xMotivo;
    return assentarAutorizada(
        db, dm, nfe, linha, r, nf.NFe().Ide.nNF > 0 ? nf.NFe().Ide.nNF : linha.numero, protocoloDaNota(nf),
        [&] {
          if (opcoes.comAutorizacao) opcoes.comAutorizacao(nf);
        },
        eventos);
  }
  // The component holds no version the authority authorised: the protocol is joined to the one the
  // archive stores, if any; with none, the row says the key is authorised (it must never be sent
  // again) and no document is made up.
  r.protocolo = s.protocolo;
  ProtocoloRecebido p{s.xmlProtNFe, s.versao, s.digVal};
  ResultadoEnvio feito = assentarAutorizada(db, dm, nfe, linha, r, linha.numero, p, {}, eventos);
  if (!feito.autorizada() || feito.desfecho == DesfechoEnvio::Autorizada || s.motivo.empty() ||
      s.motivo == kMsgArquivoNaoConfere)
    return feito;
  feito.mensagem =
      mensagemSemArquivo(feito.protocolo, frontend::documento_da_nota::arquivoDaEstacao(chave).string(), s.motivo);
  return feito;
}

std::optional<ResultadoEnvio> apurarAntesDoReenvio(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                                                   const std::string& chave, const OpcoesEnvio& opcoes,
                                                   const std::string& pastaSalvar) {
  return registrarConsulta(db, dm, nfe, linha, chave, consultarAntesDoReenvio(db, nfe, chave, pastaSalvar), opcoes);
}

ResultadoEnvio enviarDepoisDaConsulta(DmDb& db, DmNFE& dm, fiscal::FyxoNFe& nfe, const LinhaEnvio& linha,
                                      bool reenvio, const std::function<bool()>& preparar, const OpcoesEnvio& opcoes,
                                      const std::string& pastaSalvar) {
  if (!preparar()) return {};
  fiscal::NotaFiscal& nf = nfe.NotasFiscais().Items(0);
  // The key the note goes with, and its signed version, are the database's before the first
  // byte leaves.
  try {
    gravarChaveAntesDoEnvio(db, nf, linha.id);
  } catch (const std::exception& e) {
    return naoEnviada(nf.NumID(), e.what());
  }
  ResultadoEnvio r = enviarGuardadaEApurar(db, dm, nfe, linha, opcoes);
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
  nfe.GravarCopia(frontend::documento_da_nota::arquivoDaEstacao(chave), nf.XMLOriginal());
  return {};
}

std::string completarArquivoSeFaltar(fiscal::FyxoNFe& nfe, const std::string& chave, const std::string& pastaSalvar) {
  const fs::path arquivo = frontend::documento_da_nota::arquivoDaEstacao(chave);
  std::error_code ec;
  if (fs::exists(arquivo, ec) && processada(lerArquivo(arquivo))) return {};
  // Only a signed version kept here can be joined to the protocol; without one the caller asks
  // for the note's file as it always did.
  if (!fiscal::ValidarChave(chave) || versoesGuardadas(chave, pastaSalvar).empty()) return {};
  const std::string erro = completarArquivoAutorizada(nfe, chave, pastaSalvar);
  nfe.NotasFiscais().Clear();
  return erro;
}

std::string completarArquivoAutorizada(DmDb& db, fiscal::FyxoNFe& nfe, long long idnfe, const std::string& chave,
                                       const std::string& pastaSalvar) {
  if (arq::lerAutorizada(db, chave)) return copiarAutorizada(db, nfe, chave);
  const SituacaoAntesDoReenvio s = consultarAntesDoReenvio(db, nfe, chave, pastaSalvar);
  if (s.tipo != SituacaoAntesDoReenvio::Tipo::Autorizada) return s.motivo.empty() ? s.xMotivo : s.motivo;
  // The row is authorised already: only the archive's document (and the events the answer
  // brought) are written, in one transaction.
  std::string semDocumento;
  db.gravarEmTransacao([&] {
    // The note's row locked first: another station completing the same note waits here, and then
    // finds the document this one stored.
    db.session().execBound("select NFE_DADOS_ID from nfe_dados where NFE_DADOS_ID = ? for update", {QVariant(idnfe)});
    semDocumento = arquivarAutorizada(db, nfe, idnfe, chave, s.protocolo, {s.xmlProtNFe, s.versao, s.digVal});
    for (const arq::Documento& e : eventosDaResposta(idnfe, s.eventos)) arq::guardar(db, e);
  });
  if (!semDocumento.empty()) return s.motivo.empty() ? semDocumento : s.motivo;
  return copiarAutorizada(db, nfe, chave);
}

std::string completarArquivoSeFaltar(DmDb& db, fiscal::FyxoNFe& nfe, long long idnfe, const std::string& chave,
                                     const std::string& pastaSalvar) {
  const fs::path arquivo = frontend::documento_da_nota::arquivoDaEstacao(chave);
  std::error_code ec;
  if (fs::exists(arquivo, ec) && processada(lerArquivo(arquivo))) return {};
  if (!fiscal::ValidarChave(chave)) return {};
  // Only a stored (or kept) signed version can be joined to the protocol; without one the caller
  // asks for the note's file as it always did.
  if (!arq::lerAutorizada(db, chave) && arq::registros(db, chave, arq::Tipo::Assinada).empty() &&
      versoesGuardadas(chave, pastaSalvar).empty())
    return {};
  const std::string erro = completarArquivoAutorizada(db, nfe, idnfe, chave, pastaSalvar);
  nfe.NotasFiscais().Clear();
  return erro;
}

}  // namespace frontend
