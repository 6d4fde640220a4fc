#include "frontend/nfe/documento_do_banco.h"

#include <QDate>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/tributos_produto.h"

namespace frontend {

std::optional<FaturaNota> faturaDasLinhas(const std::optional<QSqlRecord>& fatura,
                                          const std::vector<QSqlRecord>& duplicatas) {
  if (!fatura) return std::nullopt;
  FaturaNota f;
  f.numero = fatura->value("NUM_FATURA").toString().toStdString();
  f.valorOriginal = fatura->value("VALOR_ORIG").toDouble();
  f.desconto = fatura->value("DESCONTO").toDouble();
  for (const QSqlRecord& d : duplicatas) {
    const QDate v = d.value("DATA_VENCIMENTO").toDate();
    f.duplicatas.push_back({v.isValid() ? platform::Date(v.year(), v.month(), v.day()) : platform::Date(),
                            d.value("VALOR_DUPLICATA").toDouble()});
  }
  return f;
}

LinhasDoDocumento lerLinhasDoDocumento(DmNFE& dm, int idnfe, int modelo, bool comPagamentos) {
  const DmNFE::LinhasDaNota lidas = dm.linhasDaNota(idnfe, modelo == kModeloNFCe, comPagamentos);
  LinhasDoDocumento l;
  l.linhas = lidas.linhas;
  l.frete = lidas.frete;
  for (const auto& [tipo, valor] : lidas.pagamentos) l.pagamentos.push_back({tipo, valor});
  l.fatura = faturaDasLinhas(lidas.fatura, lidas.duplicatas);
  return l;
}

void montarDoDocumento(const LinhasDoDocumento& l, fiscal::nfe::NFe& nota, const OpcoesMontagem& opcoes) {
  OpcoesMontagem o = opcoes;
  if (o.pagamentos.empty()) o.pagamentos = l.pagamentos;
  if (!o.fatura) o.fatura = l.fatura;
  montarNFe(l.linhas, l.frete, nota, o);
}

void montarDaNota(DmNFE& dm, int idnfe, fiscal::nfe::NFe& nota, const OpcoesMontagem& opcoes) {
  montarDoDocumento(lerLinhasDoDocumento(dm, idnfe, opcoes.modelo), nota, opcoes);
}

fiscal::NotaFiscal& gerarDocumento(DmNFE& dm, fiscal::FyxoNFe& componente, int idnfe, const OpcoesMontagem& opcoes) {
  // Payments the caller gives (the sale it has just written) are not read again.
  const LinhasDoDocumento l = lerLinhasDoDocumento(dm, idnfe, opcoes.modelo, opcoes.pagamentos.empty());
  // A note without rows is refused before the component takes a note for it.
  if (l.linhas.empty()) throw EdicaoNaoIniciada();
  fiscal::NotasFiscais& notas = componente.NotasFiscais();
  fiscal::NotaFiscal& nota = notas.Add();
  montarDoDocumento(l, nota.NFe(), opcoes);
  // The rows keep what the document declares, so the reports and a note opened again agree with it.
  gravarTributosDeclarados(dm.dmDb(), idnfe, l.linhas, nota.NFe());
  notas.GerarNFe();
  return nota;
}

}  // namespace frontend
