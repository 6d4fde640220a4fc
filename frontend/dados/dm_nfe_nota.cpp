// The fiscal data module's reading and writing of the note the NF-e window edits.

#include <QDate>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <map>

#include "app/dm_db.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/gravacao_estoque.h"
#include "frontend/dados/gravacao_item.h"
#include "frontend/dados/gravacao_nota.h"
#include "frontend/dados/itens_do_documento.h"
#include "platform/text.h"
#include "platform/typed_field.h"

namespace {

std::string texto(const QVariant& v) { return v.isNull() ? std::string() : v.toString().toStdString(); }
QVariant q(const std::string& s) { return QString::fromStdString(s); }
QVariant data(const platform::Date& d) { return QDate(d.year, d.month, d.day); }

constexpr int kIdProvisorio = ItemNota::kIdProvisorio;

// What names a recorded item's goods: description, classification, units, codes and bar codes.
void lerIdentificacao(ItemNota& i, const QSqlQuery& r) {
  const auto c = [&](const char* nome) { return r.value(nome); };
  i.descricao = texto(c("DESCRICAO"));
  i.ncm = texto(c("NCM"));
  i.ucom = texto(c("uCom"));
  i.utrib = i.ucom;
  i.cprod = texto(c("cProd"));
  i.cean = texto(c("cEAN"));
  i.ceantrib = texto(c("cEANTrib"));
  i.infAdProd = texto(c("infAdProd"));
}

void abrirLinha(EditDataset& conjunto, const char* tabela, const char* chave, long long id) {
  conjunto.sql = std::string("select * from ") + tabela + " where " + chave + " = " + std::to_string(id);
  conjunto.open();
}

void setCampo(EditDataset& conjunto, const std::string& campo, const QVariant& valor) {
  if (conjunto.state() == EditDataset::Estado::Navegando) conjunto.edit();
  conjunto.setField(campo, valor);
}

std::optional<QSqlRecord> umaLinha(QSqlQuery r) {
  if (!r.next()) return std::nullopt;
  return r.record();
}

}  // namespace

DmNFE::ConjuntosNota DmNFE::conjuntosNota() {
  return {EditDataset(dmDb_, "nfe_dados", "NFE_DADOS_ID", "select * from NFE_DADOS where NFE_DADOS_ID = 0"),
          EditDataset(dmDb_, "nfe_frete", "NFE_FRETE_ID", "select * from NFE_FRETE where NFE_FRETE_ID = 0"),
          EditDataset(dmDb_, "nfe_fatura", "NFE_FATURA_ID", "select * from NFE_FATURA where NFE_FATURA_ID = 0")};
}

bool DmNFE::emitidaPelaSefaz(const std::string& emitida, const std::string& cancelada) {
  return emitida == "S" || emitida == "C" || emitida == "I" || cancelada == "S";
}

// --- Reading ---------------------------------------------------------------------------------

DmNFE::CargaNota DmNFE::carregarNota(int idnfe, ConjuntosNota& c, std::vector<ItemNota>& itens) {
  itens.clear();
  abrirLinha(c.nota, "NFE_DADOS", "NFE_DADOS_ID", idnfe);
  if (c.nota.isEmpty()) return CargaNota::NaoExiste;
  const bool somenteLeitura =
      emitidaPelaSefaz(texto(c.nota.fieldByName("EMITIDA")), texto(c.nota.fieldByName("CANCELADA")));
  if (!somenteLeitura) c.nota.edit();
  // A note without a freight or invoice row gets new ones of its own, never another note's; their
  // ids come from the database when the note is saved.
  const auto daNota = [&](EditDataset& conjunto, const char* tabela) {
    conjunto.sql = std::string("select * from ") + tabela + " where NFE_DADOS_ID = " + std::to_string(idnfe);
    conjunto.open();
    if (somenteLeitura) return;
    if (conjunto.isEmpty()) {
      conjunto.insert();
      conjunto.setField("NFE_DADOS_ID", idnfe);
    } else {
      conjunto.edit();
    }
  };
  daNota(c.frete, "NFE_FRETE");
  daNota(c.fatura, "NFE_FATURA");

  QSqlQuery r = dmDb_.session().execBound(kQryLookProdutoNota, {idnfe});
  while (r.next()) {
    const auto v = [&](const char* nome) { return r.value(nome); };
    ItemNota i;
    i.nfe_produto_nota_id = v("NFE_PRODUTO_NOTA_ID").toInt();
    i.nfe_dados_id = v("NFE_DADOS_ID").toInt();
    i.produto_id = v("NFE_PRODUTO_ID").toInt();
    i.quant_tribut = v("QUANT_TRIBUT").toDouble();
    i.valor_und_tribut = v("VALOR_UND_TRIBUT").toDouble();
    i.valor_frete = v("VALOR_FRETE").toDouble();
    i.valor_seguro = v("VALOR_SEGURO").toDouble();
    i.valor_desconto = v("VALOR_DESCONTO").toDouble();
    i.quant_com = v("QUANT_COM").toDouble();
    i.valor_unit_com = v("VALOR_UNIT_COM").toDouble();
    i.valor_total_com = v("VALOR_TOTAL_COM").toDouble();
    i.icms_cst = v("ICMS_CST").toInt();
    i.icms_origem = v("ICMS_ORIGEM").toInt();
    i.icms_modbc = v("ICMS_MODBC").toInt();
    i.icms_valor_bc = v("ICMS_VALOR_BC").toDouble();
    i.icms_aliquota = v("ICMS_ALIQUOTA").toDouble();
    i.icms_valor = v("ICMS_VALOR").toDouble();
    i.icms_predbc = v("ICMS_PREDBC").toDouble();
    lerIdentificacao(i, r);
    i.cfop = texto(v("cfop"));
    i.icms_cson = texto(v("ICMS_CSOSN"));
    i.pis_ppis = v("PIS_ALIQUOTA").toDouble();
    i.pis_cst = texto(v("PIS_CST"));
    i.pis_valor = v("PIS_VALOR").toDouble();
    i.pis_valor_bc = v("PIS_VALOR_BC").toDouble();
    i.cofins_pcofins = v("COFINS_ALIQUOTA").toDouble();
    i.cofinsnt_cst = texto(v("COFINS_CST"));
    i.cofins_valor = v("COFINS_VALOR").toDouble();
    i.cofins_valor_bc = v("COFINS_VALOR_BC").toDouble();
    itens.push_back(std::move(i));
  }
  // An authorised note shows its goods as its document named them, not as its products now read.
  frontend::identificarPeloDocumento(dmDb_, idnfe, itens);
  return somenteLeitura ? CargaNota::SomenteLeitura : CargaNota::Editavel;
}

std::map<int, std::pair<double, double>> DmNFE::partilhaDeclarada(int idnfe) {
  std::map<int, std::pair<double, double>> r;
  QSqlQuery q = dmDb_.session().execBound(
      "select NFE_PRODUTO_NOTA_ID, UFDEST_VALOR_ICMS, UFDEST_VALOR_FCP from nfe_produto_nota "
      "where NFE_DADOS_ID = ? and UFDEST_VALOR_ICMS is not null",
      {idnfe});
  while (q.next()) r[q.value(0).toInt()] = {q.value(1).toDouble(), q.value(2).toDouble()};
  return r;
}

void DmNFE::reabrirNota(int idnfe, ConjuntosNota& c) {
  abrirLinha(c.nota, "NFE_DADOS", "NFE_DADOS_ID", idnfe);
  if (!c.nota.isEmpty()) c.nota.edit();
  const auto porNota = [&](EditDataset& conjunto, const char* tabela, const char* chave) {
    const long long id = conjunto.isEmpty() ? 0 : conjunto.fieldByName(chave).toLongLong();
    abrirLinha(conjunto, tabela, chave, id);
    if (!conjunto.isEmpty()) conjunto.edit();
  };
  porNota(c.frete, "NFE_FRETE", "NFE_FRETE_ID");
  porNota(c.fatura, "NFE_FATURA", "NFE_FATURA_ID");
}

std::vector<ItemNota> DmNFE::carregarRedirecionada(int origem) {
  std::vector<ItemNota> itens;
  QSqlQuery o = dmDb_.session().execBound(kQryLookProdutoNota, {origem});
  while (o.next()) {
    ItemNota i;
    lerIdentificacao(i, o);
    i.nfe_produto_nota_id = o.value("NFE_PRODUTO_NOTA_ID").toInt();
    i.nfe_dados_id = origem;
    i.produto_id = o.value("NFE_PRODUTO_ID").toInt();
    i.quant_com = o.value("QUANT_COM").toDouble();
    i.valor_unit_com = o.value("VALOR_UNIT_COM").toDouble();
    i.valor_desconto = o.value("VALOR_DESCONTO").toDouble();
    i.valor_total_com = o.value("VALOR_TOTAL_COM").toDouble();
    i.cfop = texto(o.value("cfop"));
    itens.push_back(std::move(i));
  }
  frontend::identificarPeloDocumento(dmDb_, origem, itens);
  return itens;
}

bool DmNFE::notaEmitida(int idnfe) {
  QSqlQuery r = dmDb_.session().execBound(
      "select coalesce(EMITIDA, ''), coalesce(CANCELADA, '') from nfe_dados where NFE_DADOS_ID = ?", {idnfe});
  return r.next() && emitidaPelaSefaz(texto(r.value(0)), texto(r.value(1)));
}

std::string DmNFE::chaveNaoAutorizada(int idnfe) {
  QSqlQuery r = dmDb_.session().execBound(
      "select coalesce(CHAVENFE, ''), coalesce(EMITIDA, '') from nfe_dados where NFE_DADOS_ID = ?", {idnfe});
  if (!r.next() || r.value(1).toString() == "S") return {};
  const std::string chave = platform::onlyDigits(r.value(0).toString().toStdString());
  // A text that is no valid key was never sent.
  return fiscal::ValidarChave(chave) ? chave : std::string();
}

// --- Look-ups --------------------------------------------------------------------------------

std::optional<QSqlRecord> DmNFE::emitenteDaNota(int emitente) {
  return umaLinha(
      dmDb_.session().execBound(std::string(kQryLookEmitente) + " where NFE_EMITENTE_ID = ?", {emitente}));
}

std::optional<QSqlRecord> DmNFE::padroesNfe(int emitente) {
  return umaLinha(dmDb_.session().execBound(
      "select NI.*, NE.RAZAO_SOCIAL from NFE_INFO NI join EMITENTE NE ON (NI.NFE_EMITENTE_ID = NE.NFE_EMITENTE_ID) "
      "where NI.TIPOIMPRESSAO = 1 and NI.NFE_EMITENTE_ID = ?",
      {emitente}));
}

std::optional<QSqlRecord> DmNFE::destinatarioDaNota(const QVariant& cadastroId) {
  return umaLinha(dmDb_.session().execBound(
      "select c.TIPO_PESSOA, c.INSCEST, c.RG, c.NOME, ci.UF_SIGLA from cadastro c "
      "left join cidades ci on (ci.CIDADE_ID = c.CIDADE_ID) where c.CADASTRO_ID = ?",
      {cadastroId}));
}

std::optional<QSqlRecord> DmNFE::informacoesDaPessoa(const QVariant& cadastroId) {
  return umaLinha(
      dmDb_.session().execBound("select INFO_COMP, TIPO_PESSOA from cadastro where CADASTRO_ID = ?", {cadastroId}));
}

std::optional<QSqlRecord> DmNFE::produtoDaNota(int produtoId) {
  return umaLinha(dmDb_.session().execBound("select * from produto where produto_id = ?", {produtoId}));
}

// Every column the tax record's rule reads: a missing one reads as empty, and "Inserir" would refuse
// a sound record for it.
std::optional<QSqlRecord> DmNFE::produtoAInserir(int produtoId) {
  // Every column the product's tax record is read from (the descriptions, the CEST and the IPI
  // rate too): a column left out would read as an empty box.
  return umaLinha(dmDb_.session().execBound(
      "select produto_id, DESCRICAO, xProd, NCM, CEST, uCom, uTrib, cProd, ICMS_orig, cEAN, cEANTrib, infAdProd, "
      "ICMS_CSON, ICMS_pICMS, ICMS_pRedBC, ICMS_CST, ICMS_modBC, PIS_pPIS, PIS_CST, COFINS_pCOFINS, COFINSNT_CST, "
      "IPI_pIPI, PRECO "
      "from produto where produto_id = ?",
      {produtoId}));
}

std::optional<double> DmNFE::aliquotaGravada(int itemId, const char* coluna) {
  QSqlQuery r = dmDb_.session().execBound(
      std::string("select ") + coluna + " from nfe_produto_nota where NFE_PRODUTO_NOTA_ID = ?", {itemId});
  if (r.next() && !r.value(0).isNull() && r.value(0).toDouble() != 0) return r.value(0).toDouble();
  return std::nullopt;
}

std::optional<QSqlRecord> DmNFE::veiculoDaTransportadora(int transportadora) {
  return umaLinha(dmDb_.session().execBound(
      "select VEI_PLACA, VEI_UF, VEI_RNTC from transportadora where TRANSPORTADORA_ID = ?", {transportadora}));
}

// --- Saving ----------------------------------------------------------------------------------

std::vector<DmNFE::Duplicata> DmNFE::duplicatasGuardadas(long long fatura) {
  std::vector<Duplicata> r;
  QSqlQuery q = dmDb_.session().execBound(
      "select DATA_VENCIMENTO, VALOR_DUPLICATA from nfe_duplicata where NFE_FATURA_ID = ? order by NFE_DUPLICATA_ID",
      {fatura});
  while (q.next()) {
    const QDate d = q.value(0).toDate();
    r.push_back({d.isValid() ? platform::Date(d.year(), d.month(), d.day()) : platform::Date(), q.value(1).toDouble()});
  }
  return r;
}

void DmNFE::gravarNota(GravacaoNota& g, ConjuntosNota& c, std::vector<ItemNota>& itens) {
  EditDataset& nota = c.nota;
  const int emitente = nota.fieldByName("NFE_EMITENTE_ID").toInt();
  const int modelo = nota.fieldByName("MODELO").toInt();
  const int serie = nota.fieldByName("SERIE").toInt();
  const auto tomar = [&] {
    const long long n = numeracao_.tomarNumero(emitente, 1, modelo, serie, g.idnfe);
    setCampo(nota, "NUMERO", static_cast<int>(n));
    return n;
  };
  // A goods' entry note adds to the stock, an exit takes from it.
  const frontend::SentidoEstoque sentido = frontend::sentidoDaNota(nota.fieldByName("TIPONF").toInt());
  const int sinal = sentido == frontend::SentidoEstoque::Entrada ? 1 : -1;
  // The movements of a saved note's changes, written together by the movements' one writer.
  // `movimento` is what the stock gains (negative: loses); the writer takes it in the item's count
  // and the note's direction.
  std::vector<frontend::MovimentoItem> movimentos;
  const auto mover = [&](int produto, double movimento, long long itemId, double valor) {
    movimentos.push_back({itemId, produto, sinal * movimento, valor});
  };

  const auto gravarFatura = [&] {
    if (c.fatura.state() != EditDataset::Estado::Inserindo) {
      ApplyUpdates(c.fatura);
      return;
    }
    c.fatura.setField("NFE_DADOS_ID", g.idnfe);
    const long long idFatura = c.fatura.post();
    // The invoice's number is its own id followed by the note's (invoice 12 of note 345: "12345").
    dmDb_.executarSql("update nfe_fatura set NUM_FATURA = ? where NFE_FATURA_ID = ?",
                      {q(std::to_string(idFatura) + std::to_string(g.idnfe)), idFatura});
  };
  const auto gravarDuplicatas = [&](long long idFatura) {
    const std::vector<Duplicata> parcelas =
        g.duplicatas ? g.duplicatas(c.fatura.fieldByName("VALOR_LIQ").toDouble()) : std::vector<Duplicata>{};
    for (size_t k = 0; k < parcelas.size(); ++k) {
      const platform::Date& venc = parcelas[k].vencimento;
      const long long id = dmDb_.inserirRegistro(
          "nfe_duplicata", {{"NFE_FATURA_ID", idFatura},
                            {"DATA_VENCIMENTO", venc.isNull() ? QVariant() : data(venc)},
                            {"VALOR_DUPLICATA", parcelas[k].valor}});
      // The number is the instalment's own id, "_" and its position.
      dmDb_.executarSql("update nfe_duplicata set NUM_DUPLICATA = ? where NFE_DUPLICATA_ID = ?",
                        {q(std::to_string(id) + "_" + std::to_string(k + 1)), id});
    }
  };

  std::vector<long long> ids;
  if (g.nova) {
    // The number first: the issuer's numbering row is the first lock of every saving station.
    g.numeroTomado = tomar();
    // The note row through the note rows' one writer, then the window's set holds it as written.
    g.idnfe = static_cast<int>(frontend::inserirCabecalho(
        dmDb_, frontend::cabecalhoDasColunas([&](const char* coluna) { return nota.fieldByName(coluna); })));
    nota.cancel();
    abrirLinha(nota, "NFE_DADOS", "NFE_DADOS_ID", g.idnfe);
    for (const ItemNota& i : itens) {
      const long long id = frontend::gravarItem(dmDb_, g.idnfe, i);
      ids.push_back(id);
    }
    frontend::gravarMovimentosDaNota(dmDb_, g.idnfe, sentido, g.dia);
    if (texto(c.frete.fieldByName("TRANSPORTADORA_ID")).empty()) c.frete.setField("TRANSPORTADORA_ID", 0);
    c.frete.setField("NFE_DADOS_ID", g.idnfe);
    ApplyUpdates(c.frete);
    if (g.comDuplicatas) {
      gravarFatura();
      gravarDuplicatas(c.fatura.fieldByName("NFE_FATURA_ID").toLongLong());
    } else {
      CancelUpdates(c.fatura);
    }
  } else {
    // A note already sent keeps its number whatever happens; a draft keeps it unless another row
    // of its issuer, model and series holds it too (older versions gave every draft the same
    // number), and then takes the next free one.
    if (texto(nota.fieldByName("EMITIDA")) != "S" && texto(nota.fieldByName("CANCELADA")) != "S" &&
        platform::trim(texto(nota.fieldByName("PROTOCOLO"))).empty()) {
      const long long numero = nota.fieldByName("NUMERO").toLongLong();
      numeracao_.travarNumeracao(emitente, 1);
      if (numero > 0 && !numeracao_.numeroEmUso(emitente, modelo, serie, numero, g.idnfe)) {
        numeracao_.elevarNumero(emitente, 1, numero);
      } else {
        const long long novoNumero = tomar();
        if (numero > 0) g.renumeracao = {numero, novoNumero};
      }
    }
    // What the stock holds for the note now: each saved item's quantity with the saved direction.
    struct Salvo {
      int produto;
      double movimento;
      double valor;
    };
    std::map<long long, Salvo> salvos;
    QSqlQuery r = dmDb_.session().execBound(
        "select npn.NFE_PRODUTO_NOTA_ID, npn.NFE_PRODUTO_ID, npn.QUANT_COM, npn.VALOR_UNIT_COM, nd.TIPONF "
        "from nfe_produto_nota npn join nfe_dados nd on (nd.NFE_DADOS_ID = npn.NFE_DADOS_ID) "
        "where npn.NFE_DADOS_ID = ?",
        {g.idnfe});
    while (r.next()) {
      const int sinalSalvo = r.value(4).toInt() == 0 ? 1 : -1;
      salvos[r.value(0).toLongLong()] = {r.value(1).toInt(), sinalSalvo * r.value(2).toDouble(),
                                         r.value(3).toDouble()};
    }
    dmDb_.executarSql("delete from nfe_produto_nota where nfe_dados_id = ?", {g.idnfe});
    ApplyUpdates(nota);
    for (const ItemNota& i : itens) {
      const auto salvo = salvos.find(i.nfe_produto_nota_id);
      const bool mantido = i.nfe_produto_nota_id != kIdProvisorio && salvo != salvos.end();
      const long long id = frontend::gravarItem(
          dmDb_, g.idnfe, i, mantido ? std::optional<long long>(i.nfe_produto_nota_id) : std::nullopt);
      ids.push_back(id);
      double anterior = 0;
      if (mantido) {
        // A kept item whose product changed returns the old product and takes the new one.
        if (salvo->second.produto != i.produto_id)
          mover(salvo->second.produto, -salvo->second.movimento, id, salvo->second.valor);
        else
          anterior = salvo->second.movimento;
        salvos.erase(salvo);
      }
      mover(i.produto_id, sinal * i.quant_com - anterior, id, i.valor_unit_com);
    }
    // Items removed give their goods back.
    for (const auto& [id, s] : salvos) mover(s.produto, -s.movimento, id, s.valor);
    frontend::gravarMovimentos(dmDb_, movimentos, sentido, g.dia);
    if (texto(c.frete.fieldByName("TRANSPORTADORA_ID")).empty()) setCampo(c.frete, "TRANSPORTADORA_ID", 0);
    if (c.frete.state() == EditDataset::Estado::Inserindo) c.frete.setField("NFE_DADOS_ID", g.idnfe);
    ApplyUpdates(c.frete);
    // An invoice the note never had is written only when instalments are asked for.
    if (c.fatura.state() == EditDataset::Estado::Inserindo && !g.comDuplicatas) {
      CancelUpdates(c.fatura);
    } else {
      gravarFatura();
      if (g.comDuplicatas) {
        // The instalments asked for replace the stored ones only when they differ from them.
        const long long idFatura = c.fatura.fieldByName("NFE_FATURA_ID").toLongLong();
        const std::vector<Duplicata> guardadas = duplicatasGuardadas(idFatura);
        const std::vector<Duplicata> pedidas = g.duplicatas(c.fatura.fieldByName("VALOR_LIQ").toDouble());
        const auto iguais = [](const Duplicata& a, const Duplicata& b) {
          return a.vencimento == b.vencimento && std::llround(a.valor * 100) == std::llround(b.valor * 100);
        };
        if (!std::equal(guardadas.begin(), guardadas.end(), pedidas.begin(), pedidas.end(), iguais)) {
          dmDb_.executarSql("delete from nfe_duplicata where NFE_FATURA_ID = ?", {idFatura});
          gravarDuplicatas(idFatura);
        }
      }
    }
  }
  // The items now have their rows: a later save keeps them.
  for (size_t k = 0; k < ids.size() && k < itens.size(); ++k) itens[k].nfe_produto_nota_id = static_cast<int>(ids[k]);
}
