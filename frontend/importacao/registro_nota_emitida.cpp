#include "frontend/importacao/registro_nota_emitida.h"

#include <QDate>
#include <QSqlQuery>

#include <set>
#include <stdexcept>

#include "app/dm_db.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/dados/gravacao_item.h"
#include "frontend/dados/gravacao_nota.h"
#include "frontend/dados/gravacao_venda.h"
#include "frontend/dados/numeracao_nfe.h"
#include "frontend/dados/situacao_nota.h"
#include "frontend/dados/valor_item.h"
#include "frontend/importacao/documento_autorizado.h"
#include "frontend/importacao/leitura_nfe.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/vocabulary/conversao_nfe.h"
#include "fiscal/vocabulary/layout_nfe.h"
#include "platform/text.h"

namespace frontend {

namespace {

QVariant texto(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

DocumentoAutorizadoDiferente::DocumentoAutorizadoDiferente(const std::string& chave)
    : std::runtime_error("A NFC-e de chave " + chave +
                         " já tem outro XML autorizado guardado no banco de dados; este arquivo não foi registrado.") {}

std::string RegistroNotaEmitida::chaveDaNota(const fiscal::nfe::NFe& nota) {
  const std::string chave = platform::onlyDigits(nota.infNFe.ID);
  if (chave.size() != 44)
    throw std::runtime_error("A nota não tem uma chave de acesso válida no Id: '" + nota.infNFe.ID + "'");
  return chave;
}

int RegistroNotaEmitida::getProduto(const std::string& cProd) {
  QSqlQuery q = db_.session().execBound(
      "select p.produto_id from produto p where p.cProd = ? order by p.produto_id limit 1", {texto(cProd)});
  return q.next() ? q.value(0).toInt() : 0;
}

std::map<std::string, int> RegistroNotaEmitida::produtosDosItens(const fiscal::nfe::NFe& nota) {
  std::set<std::string> codigos;
  for (const auto& det : nota.Det) codigos.insert(det.Prod.cProd);
  std::map<std::string, int> ids;
  constexpr size_t kCodigosPorConsulta = 500;
  std::vector<std::string> lote;
  const auto consultar = [&] {
    if (lote.empty()) return;
    std::string marcas;
    std::vector<QVariant> valores;
    for (const std::string& c : lote) {
      marcas += marcas.empty() ? "?" : ", ?";
      valores.push_back(texto(c));
    }
    QSqlQuery q = db_.session().execBound(
        "select p.cProd, p.produto_id from produto p where p.cProd in (" + marcas + ") order by p.produto_id", valores);
    std::map<std::string, int> achados;
    bool outraGrafia = false;
    while (q.next()) {
      const std::string guardado = q.value(0).toString().toStdString();
      if (codigos.count(guardado))
        achados.emplace(guardado, q.value(1).toInt());
      else
        outraGrafia = true;
    }
    // The database compares codes without regard to letter case or trailing blanks: when a
    // product is stored under another spelling of a code, each code of the batch is looked up
    // as the single look-up does, so both find the same product.
    for (const std::string& c : lote) {
      if (outraGrafia) {
        ids[c] = getProduto(c);
      } else {
        const auto a = achados.find(c);
        ids[c] = a == achados.end() ? 0 : a->second;
      }
    }
    lote.clear();
  };
  for (const std::string& c : codigos) {
    lote.push_back(c);
    if (lote.size() == kCodigosPorConsulta) consultar();
  }
  consultar();
  return ids;
}

bool RegistroNotaEmitida::notaImportada(const std::string& chavenfe, PresencaNota presenca) {
  if (presenca == PresencaNota::Ignorar) return false;
  const std::string sql = presenca == PresencaNota::Autorizada
                              ? "select n.CHAVENFE from nfe_dados n where n.EMITIDA = " +
                                    sqlDaSituacao(SituacaoNota::Autorizada) + " and n.CHAVENFE = ? limit 1"
                              : "select n.CHAVENFE from nfe_dados n where n.CHAVENFE = ? limit 1";
  QSqlQuery q = db_.session().execBound(sql, {texto(chavenfe)});
  return q.next();
}

std::optional<int> RegistroNotaEmitida::gravar(const fiscal::nfe::NFe& nota, const Opcoes& opcoes) {
  const std::string chave = chaveDaNota(nota);
  auto transacao = db_.transacao();
  // The issuer's NFC-e numbering row is locked first, as every transaction that takes or moves a
  // number locks it; once the note's row is in, the number is raised to the note's (never
  // lowered), so it counts as used the moment the rows land.
  if (opcoes.avancarNumeroNFCe) NumeracaoNfe(db_).travarNumeracao(opcoes.emitenteId, 4);
  if (notaImportada(chave, opcoes.presenca)) return std::nullopt;
  // The archive's authorised document of the key, when it holds one (a station's file kept for
  // the note to be recovered, a note's row lost to a restore): the note is recorded only from that
  // very document, by the one matching rule, and is then tied to that row. Another one records
  // nothing.
  if (emitidaPelaSefaz(opcoes.emitida) && !opcoes.documentoAutorizado.empty()) {
    const std::optional<std::string> guardado = arquivo::lerAutorizada(db_, chave);
    if (guardado && !documento_autorizado::mesmoDocumento(*guardado, opcoes.documentoAutorizado))
      throw DocumentoAutorizadoDiferente(chave);
  }
  const bool venda = opcoes.lancarVenda && nota.Ide.modelo == 65;
  std::vector<std::pair<int, double>> pagamentos;
  if (venda) {
    if (nota.Ide.dEmi.date.isNull())
      throw std::runtime_error("A NFC-e de chave " + chave + " não tem data de emissão (dhEmi).");
    for (const auto& p : nota.pag) pagamentos.emplace_back(tipoPagamentoDaForma(p.tPag), p.vPag.toDouble());
  }
  const int id = gravarCabecalho(nota, chave, opcoes, pagamentos);
  if (opcoes.avancarNumeroNFCe) NumeracaoNfe(db_).elevarNumero(opcoes.emitenteId, 4, nota.Ide.nNF);
  // The items go in a few statements of many rows each: a note of hundreds of items is recorded
  // in a few round trips.
  const std::map<std::string, int> produtos = produtosDosItens(nota);
  std::vector<ItemNota> itens;
  itens.reserve(static_cast<size_t>(nota.Det.Count()));
  for (const auto& det : nota.Det) itens.push_back(itemDaNota(det, produtos.at(det.Prod.cProd), opcoes));
  if (venda) {
    // The sale as the till would have written it, on the day the note was issued.
    LancamentosVenda l;
    l.idnfe = id;
    l.numero = nota.Ide.nNF;
    l.cliente = opcoes.cadastroId;
    l.informacoes = texto(nota.InfAdic.infCpl);
    l.usuarioId = opcoes.usuarioId;
    l.empresa = opcoes.emitenteId;
    l.total = nota.Total.ICMSTot.vNF;
    l.dataVenda = nota.Ide.dEmi.date;
    l.dataEstoque = nota.Ide.dEmi.date;
    l.itens = &itens;
    l.movimentarEstoque = true;
    l.pagamentos = std::move(pagamentos);
    gravarLancamentosDaVenda(db_, l);
  } else {
    gravarItens(db_, id, itens);
  }
  if (emitidaPelaSefaz(opcoes.emitida)) {
    // Recorded pending, then settled as a sale is, through the server's routine: the note turns
    // 'S' with its document in the archive, or is tied to the document the archive holds already
    // when that is this very one (the same bytes, or the same protocol and digest).
    if (!opcoes.documentoAutorizado.empty()) {
      DocumentoAutorizado d;
      d.chave = chave;
      d.protocolo = opcoes.protocolo;
      // The signature's digest; a file that lost its signature block still carries it in the
      // authorisation (digVal), which is what the authority accepted.
      d.digest = arquivo::digestDoDocumento(opcoes.documentoAutorizado);
      if (d.digest.empty()) d.digest = platform::trim(nota.procNFe.digVal);
      d.xml = opcoes.documentoAutorizado;
      try {
        marcarAutorizada(db_, id, d);
      } catch (const OutroDocumentoAutorizado&) {
        // The archive never replaces a document: another one already there for the key leaves
        // the rows unwritten too (the transaction is not committed).
        throw DocumentoAutorizadoDiferente(chave);
      }
    } else {
      marcarAutorizadaSemDocumento(db_, id, chave, opcoes.protocolo);
    }
    if (ehSituacao(opcoes.emitida, SituacaoNota::Cancelada)) marcarCancelada(db_, chave);
  } else if (!opcoes.documentoAutorizado.empty()) {
    arquivo::Documento d;
    d.nfeDadosId = id;
    d.chave = chave;
    d.tipo = arquivo::Tipo::Autorizada;
    d.protocolo = opcoes.protocolo;
    d.xml = opcoes.documentoAutorizado;
    d.digestValue = arquivo::digestDoDocumento(d.xml);
    if (arquivo::guardar(db_, d).guarda == arquivo::Guarda::Diferente) throw DocumentoAutorizadoDiferente(chave);
  }
  transacao.commit();
  return id;
}

int RegistroNotaEmitida::gravarCabecalho(const fiscal::nfe::NFe& nota, const std::string& chave,
                                         const Opcoes& opcoes, const std::vector<std::pair<int, double>>& pagamentos) {
  // The header as the document gives it, through the note rows' one writer.
  CabecalhoNota c = cabecalhoDoDocumento(nota);
  c.chavenfe = chave;
  c.cadastro_id = opcoes.cadastroId;
  c.nfe_emitente_id = opcoes.emitenteId;
  if (opcoes.tipoNF) c.tiponf = *opcoes.tipoNF;
  // A note the authority authorised goes in pending and is settled afterwards, in the same
  // transaction: only the settling makes a note authorised.
  c.emitida = emitidaPelaSefaz(opcoes.emitida) ? textoDaSituacao(SituacaoNota::Enviando) : opcoes.emitida;
  if (opcoes.nfeDadosId > 0) c.nfe_dados_id = opcoes.nfeDadosId;
  if (!opcoes.protocolo.empty()) c.protocolo = opcoes.protocolo;
  // A sale's payment type, as F9 keeps the one chosen on the till.
  if (!pagamentos.empty()) c.ind_pag = pagamentos.front().first;
  return static_cast<int>(inserirCabecalho(db_, c));
}

ItemNota RegistroNotaEmitida::itemDaNota(const fiscal::nfe::DetCollectionItem& det, int produto,
                                         const Opcoes& opcoes) {
  ItemNota item = itemDoDocumento(det, produto);
  if (opcoes.item) opcoes.item(det, item);
  return item;
}

std::optional<int> registrarNFCeAutorizada(DmDb& db, const fiscal::nfe::NFe& nota, int usuarioId,
                                           const std::string& documento, const std::string& protocolo) {
  RegistroNotaEmitida registro(db);
  RegistroNotaEmitida::Opcoes opcoes;
  opcoes.presenca = PresencaNota::QualquerStatus;
  opcoes.avancarNumeroNFCe = true;
  opcoes.lancarVenda = true;
  opcoes.usuarioId = usuarioId;
  opcoes.protocolo = protocolo.empty() ? nota.procNFe.nProt : protocolo;
  opcoes.documentoAutorizado = documento;
  return registro.gravar(nota, opcoes);
}

std::string motivoParaNaoRegistrarNFCe(const fiscal::nfe::NFe& nota) {
  if (nota.Ide.modelo != 65)
    return "Este arquivo é uma NF-e modelo " + std::to_string(nota.Ide.modelo) +
           ": aqui só se registram NFC-e (modelo 65).";
  const fiscal::nfe::ProcNFe& p = nota.procNFe;
  const std::string chave = platform::onlyDigits(nota.infNFe.ID);
  const bool autorizada = (p.cStat == 100 || p.cStat == 150) && !p.nProt.empty() &&
                          platform::onlyDigits(p.chNFe) == chave && chave.size() == 44;
  if (!autorizada) return "Esta NFC-e não tem protocolo de autorização: não pode ser registrada como autorizada.";
  return {};
}

const fiscal::nfe::NFe& carregarNota(fiscal::FyxoNFe& componente, const std::string& arquivo) {
  // The imports' one way of reading a note's file, prefixed notes included.
  return importacao::carregarArquivoNFe(componente, arquivo);
}

}  // namespace frontend
