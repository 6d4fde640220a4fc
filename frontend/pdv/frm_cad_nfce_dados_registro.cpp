// The till's F9 recording: the sale's rows, its NFC-e built, checked, signed and stored, and its
// key with the operator's uncertain-send mark, in one transaction; and the uncertain sales F9 asks
// about first (VendaPdv decides which, the authority is asked here).

#include "frontend/pdv/frm_cad_nfce_dados.h"

#include <algorithm>

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/consulta_grade.h"
#include "app/erros_banco.h"
#include "app/escolhas_operador.h"
#include "app/janelas.h"
#include "app/records/dm_cadastro.h"
#include "app/regras_item.h"
#include "app/ui.h"
#include "fiscal/component/mail/fyxo_mail.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/settings/dfe_ssl_facade.h"
#include "fiscal/vocabulary/layout_nfe.h"
#include "fiscal/vocabulary/state_table.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/config/emissao_comum.h"
#include "frontend/config/envio_nota.h"
#include "frontend/config/estacao_fiscal.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/component/rules/codigos_nfce.h"
#include "fiscal/vocabulary/conversao.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/regras_envio.h"
#include "frontend/dados/valor_item.h"
#include "frontend/fiscal_context.h"
#include "frontend/pdv/frm_cad_nfe_pagamento.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/printers/printers.h"
#include "platform/printers/receipt_printer.h"
#include "platform/station_id.h"
#include "platform/text.h"
#include "platform/typed_field.h"
#include "frontend/dados/situacao_nota.h"



std::vector<long long> FrmCadNFCeDados::vendasIncertas() {
  return dm_.vendasIncertas().vendasIncertas(QString::fromStdString(fctx.app.usuario.sUserID).toInt(), estacao,
                                             emit_nfce_id, campoNota("SERIE").toInt());
}

std::vector<long long> FrmCadNFCeDados::conferirVendasIncertas() {
  std::vector<long long> desconhecidas;
  DmDb& db = fctx.app.dmDb;
  for (const long long id : VendaPdv::incertasAPerguntar(vendasIncertas(), incertasConfirmadas_)) {
    std::optional<frontend::ResultadoEnvio> r;
    try {
      QSqlQuery q = db.session().execBound(
          "select CHAVENFE from nfe_dados where NFE_DADOS_ID = ? and EMITIDA = " + sqlDaSituacao(SituacaoNota::Enviando), {QVariant(id)});
      const std::string chave = q.next() ? platform::onlyDigits(q.value(0).toString().toStdString()) : std::string();
      if (chave.size() == 44) {
        fiscal::FyxoNFe& nfe = componente().NFe();
        nfe.NotasFiscais().Clear();
        frontend::OpcoesEnvio opcoes;
        opcoes.sincrono = true;
        r = frontend::apurarAntesDoReenvio(db, dm_, nfe, frontend::linhaDaNota(db, id), chave, opcoes);
        nfe.NotasFiscais().Clear();
      }
    } catch (const std::exception&) {
      // The authority or the database away: the operator is asked, as before.
      r.reset();
    }
    if (r && (r->autorizada() || r->desfecho == frontend::DesfechoEnvio::Recusada)) {
      try {
        dm_.vendasIncertas().desmarcarVendaIncerta(id);
      } catch (const std::exception&) {
        // A mark of a settled sale: vendasIncertas() reads only the sales still 'N'.
      }
      continue;
    }
    desconhecidas.push_back(id);
  }
  return desconhecidas;
}

void FrmCadNFCeDados::desmarcarVendaIncerta() {
  // A failure here leaves a mark of a settled sale, which F9 no longer counts.
  try {
    dm_.vendasIncertas().desmarcarVendaIncerta(idnfe);
  } catch (const std::exception&) {
  }
}

void FrmCadNFCeDados::avisarVendasIncertas() {
  const std::vector<long long> ids = vendasIncertas();
  if (ids.empty()) return;
  std::vector<std::string> numeros;
  for (const long long id : ids)
    if (const auto numero = dm_.vendas().numeroDaNota(id)) numeros.push_back(*numero);
  ui_.message(VendaPdv::textoVendasSemConfirmacao(numeros), Ui::Icon::Warning);
}

void FrmCadNFCeDados::marcarVendaIncerta(const std::string& chave) {
  const platform::DateTime agora = fctx.app.clock.now();
  dm_.vendasIncertas().marcarVendaIncerta(idnfe, chave, QString::fromStdString(fctx.app.usuario.sUserID).toInt(),
                                          estacao, agora);
}

void FrmCadNFCeDados::registrarVenda() {
  const int tipopag = tipoPagSelecionado();
  // The sale as the screen holds it.
  VendasNfce::GravacaoVenda v;
  v.emitente = emit_nfce_id;
  v.modelo = campoNota("MODELO").toInt();
  v.serie = campoNota("SERIE").toInt();
  v.itens = &venda_.linhas();
  // The taxes the note will declare, worked out now so the note and item rows are inserted with
  // them: the document built after the insert finds them there and nothing is written again.
  std::vector<ItemNota> itensDeclarados = venda_.linhas();
  std::optional<frontend::TributosDeclarados> previstos;
  if (dadosDaJanela_ && dadosDaJanela_->emitente)
    previstos = frontend::declararNaVenda(itensDeclarados, *dadosDaJanela_->emitente, dadosDaJanela_->crt, nota);
  // The window's pending row becomes the typed header the note rows' writer takes; the declared
  // totals replace the window's own.
  DmDb::Row linhaDaNota = nota;
  if (previstos) {
    v.itens = &itensDeclarados;
    for (auto& total : frontend::totaisDaNota(*previstos)) {
      const std::string& coluna = total.first;
      const auto c = std::find_if(linhaDaNota.begin(), linhaDaNota.end(),
                                  [&](const auto& cv) { return platform::equalsIgnoreCase(cv.first, coluna); });
      if (c != linhaDaNota.end())
        c->second = total.second;
      else
        linhaDaNota.emplace_back(coluna, total.second);
    }
  }
  v.nota = frontend::cabecalhoDaLinha(linhaDaNota);
  v.movimentarEstoque = cbIncrementoEstoque;
  v.tipoPagamento = tipopag;
  v.total = edtTotal;
  // Only a split written under the window's key is moved; without one the sale takes its type.
  v.chavePagamentos = pagamentosNaChave_ > 0 ? chavePagamentos : 0;
  v.usuarioId = QString::fromStdString(fctx.app.usuario.sUserID).toInt();
  v.hoje = fctx.app.clock.today();
  v.dataVenda = platform::parseDateBr(lblData).value_or(v.hoje);
  // What an attempt changed on the window, put back when it is undone or tried again.
  const DmDb::Row notaAntes = nota;
  const auto desfazer = [&] {
    nota = notaAntes;
    idnfe = 0;
    num_nfe = 0;
    notaGerada_ = false;
    assinadaGuardada_.clear();
    pagamentosGravados_ = {};
    tributosGravados_.reset();
    if (componente_) componente().NFe().NotasFiscais().Clear();
  };
  // The certificate and the schemas are read before the transaction opens, so the issuer's
  // numbering row is held for the signature alone, never for a file read or a schema parse.
  prepararAssinatura();
  // One transaction, tried once more after another till's lock conflict: a sale is never left
  // without its number, key and 'N', and a build, signature or check that fails records nothing,
  // stores no document and uses no number.
  try {
    fctx.app.dmDb.gravarEmTransacao(
        [&] {
          // 1. The rows: the number under the issuer's lock, the note, items, stock, payments and
          // receivables.
          const VendasNfce::ResultadoVenda r = dm_.vendas().gravarVenda(v);
          idnfe = static_cast<int>(r.idnfe);
          pagamentosGravados_ = {r.idnfe, r.pagamentos};
          if (previstos) tributosGravados_.emplace(idnfe, *previstos);
          num_nfe = static_cast<int>(r.numero);
          setCampoNota("NUMERO", num_nfe);
          setCampoNota("IND_PAG", tipopag);
          // 2. The document built from the rows just written, the taxes it declares written back
          // onto them, checked by the authority's business rules, signed (QR code included) and its
          // signed bytes stored with the sale: the send sends exactly these.
          const std::string chave = montarDocumento();
          // 3. Its key and 'N', and the operator's mark, land with the number: a till that dies
          // during the send leaves a sale its operator's next F9 asks about.
          dm_.vendas().gravarChaveVenda(idnfe, chave);
          marcarVendaIncerta(chave);
          if (antesDoCommit) antesDoCommit();
        },
        desfazer);
  } catch (...) {
    desfazer();
    throw;
  }
  // 4. Committed: the split now belongs to the recorded sale, which concluirVenda sends.
  chavePagamentos = 0;
  pagamentosNaChave_ = 0;
  // The rules' warnings are told once nothing is held; the sale goes on to be sent.
  if (!avisoRegras_.empty()) ui_.message(avisoRegras_, Ui::Icon::Warning);
}

std::string FrmCadNFCeDados::montarDocumento() {
  const auto inicio = std::chrono::steady_clock::now();
  std::string chave;
  try {
    gerarParaEnvio();
    chave = platform::onlyDigits(componente().NFe().NotasFiscais().Items(0).NFe().infNFe.ID);
  } catch (const std::exception& e) {
    throw std::runtime_error(kMsgNaoGerou + std::string(e.what()));
  }
  // The authority's business rules on the note just built, before anything of it is kept: a note
  // it would refuse takes no number and leaves no row, and the sale stays open to be corrected.
  {
    const fiscal::nfe::NFe& nfe = componente().NFe().NotasFiscais().Items(0).NFe();
    const std::string recusa =
        frontend::recusaPelasRegras(nfe, frontend::parametrosDasRegras(nfe, montagem_), &avisoRegras_);
    if (!recusa.empty()) throw RecusadaPelasRegras(recusa);
  }
  const auto assinatura = std::chrono::steady_clock::now();
  tempos.gerar = std::chrono::duration<double, std::milli>(assinatura - inicio).count();
  assinarEGuardar();
  tempos.assinar = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - assinatura).count();
  notaGerada_ = true;
  return chave;
}

void FrmCadNFCeDados::prepararAssinatura() {
  fiscal::FyxoNFe& nfe = componente().NFe();
  try {
    // Reading the certificate's company loads the certificate and its key when not loaded yet.
    nfe.SSL().CertCNPJ();
  } catch (const std::exception& e) {
    throw std::runtime_error(kMsgNaoGerou + std::string(e.what()));
  }
  // The note's schema is parsed once and kept by the component: checked against an empty note
  // now, the note itself is checked later with the schema in memory. The check's own answer does
  // not matter here.
  nfe.Configuracoes().Geral().setModeloDF(fiscal::moNFCe);
  nfe.Configuracoes().Geral().setVersaoDF(fiscal::ve400);
  const std::string schema = nfe.GerarNomeArqSchema(fiscal::LayNfeAutorizacao, 4.00);
  if (schema.empty()) return;
  std::string erro;
  try {
    nfe.SSL().Validar("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>", schema, erro);
  } catch (const std::exception&) {
  }
}

void FrmCadNFCeDados::assinarEGuardar() {
  fiscal::NotaFiscal& nf = componente().NFe().NotasFiscais().Items(0);
  try {
    nf.Assinar();
    nf.Validar();
  } catch (const std::exception& e) {
    throw std::runtime_error(kMsgNaoGerou + std::string(e.what()));
  }
  const frontend::arquivo::ResultadoGuarda r =
      frontend::arquivo::guardar(fctx.app.dmDb, frontend::arquivo::documentoAssinado(idnfe, nf.XMLAssinado()));
  // The slot of this key and digest holding other bytes: what would go out is not what is kept.
  if (r.guarda == frontend::arquivo::Guarda::Diferente)
    throw std::runtime_error(kMsgNaoGerou + std::string("outra versão desta nota, com o mesmo resumo, já está guardada"));
  assinadaGuardada_ = nf.XMLAssinado();
}
