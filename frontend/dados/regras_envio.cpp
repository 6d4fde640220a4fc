/*
 * Runs the authority's business rules and the product records' own rules over a note before it is
 * sent, and puts the outcome in words for the clerk. parametrosDasRegras prepares the validator's
 * input, recusaPelasRegras calls the validator, and textoDasLinhas rewrites its output line by
 * line using lerFalha. recusaDosCadastros is a separate check that reads the products from the
 * database. In both checks an empty string means there is no objection.
 */
#include "frontend/dados/regras_envio.h"

#include <QSqlRecord>

#include <optional>

#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/tributos_produto.h"

#include <string_view>

#include "fiscal/nfe/fuso_horario.h"
#include "platform/text.h"

namespace frontend {

// The header's extern declarations give these two external linkage; without them a const at
// namespace scope would be private to this file.
const char* const kMsgRecusaPelasRegras = "A nota não pode ser enviada: a SEFAZ a recusaria.";
const char* const kMsgAvisoPelasRegras = "A nota será enviada, mas confira:";

fiscal::regras::ParametrosRegras parametrosDasRegras(const fiscal::nfe::NFe& nota, const platform::DateTime& montagem) {
  const std::string& fuso = nota.Ide.dEmi.Fuso;
  // Without an offset on the note the machine's reading is used as it is; otherwise it is first
  // moved to the note's offset, and the zoned overload does the rest.
  return parametrosDasRegras(
      nota, fuso.empty() ? fiscal::DataHoraFuso(montagem) : fiscal::nfe::DataHoraNoFuso(montagem, fuso));
}

fiscal::regras::ParametrosRegras parametrosDasRegras(const fiscal::nfe::NFe& nota,
                                                     const fiscal::DataHoraFuso& montagem) {
  fiscal::regras::ParametrosRegras p;
  p.FormaEmissao = nota.Ide.tpEmis;
  p.Ambiente = nota.Ide.tpAmb;
  p.UFCodigo = nota.Ide.cUF;
  // The rules compare wall-clock times: the receipt is read on the note's own clock.
  const std::string& fuso = nota.Ide.dEmi.Fuso;
  // For a note at -04:00 and a build time of 10:00 at -03:00, the note's clock reads 09:00 and the
  // receipt time becomes 09:05.
  p.R = (fuso.empty() ? platform::DateTime(montagem.date, montagem.time) : fiscal::nfe::HoraNoFuso(montagem, fuso))
            .addSeconds(5 * 60);
  return p;
}

namespace {

// "777-Rejeição: Obrigatória … [nItem: 3]" → code "777", text "Obrigatória …", item 3 (0: none).
struct Falha {
  std::string codigo, texto;
  int item = 0;
};

// A check the authority's table gives no code this program knows reads "Rejeição: … [nItem: 3]":
// its text and item without a code. Any other line stays as it is.
// A warning reads "806 - text [nItem: 3]".
Falha lerFalha(std::string_view linha) {
  Falha f;
  constexpr std::string_view kRejeicao = "Rejeição: ";
  std::string_view resto = linha;
  const auto traco = linha.find('-');
  // With no dash in the line the code stays empty, and only the "Rejeição: " prefix can still get
  // it parsed.
  const auto codigo = linha.substr(0, traco == std::string_view::npos ? 0 : traco);
  const auto digitos = codigo.substr(0, codigo.size() > 0 && codigo.back() == ' ' ? codigo.size() - 1 : codigo.size());
  if (traco != std::string_view::npos && !digitos.empty() &&
      platform::onlyDigits(std::string(digitos)).size() == digitos.size()) {
    f.codigo = std::string(digitos);
    resto = linha.substr(traco + 1);
    // The blank after the dash is dropped only in the warning form, where one also stood before
    // it: "806 - text" gives "806" and "text".
    if (!resto.empty() && resto.front() == ' ' && digitos.size() < codigo.size()) resto.remove_prefix(1);
  } else if (linha.substr(0, kRejeicao.size()) != kRejeicao) {
    f.texto = std::string(linha);
    return f;
  }
  if (resto.substr(0, kRejeicao.size()) == kRejeicao) resto.remove_prefix(kRejeicao.size());
  constexpr std::string_view kItem = " [nItem: ";
  if (const auto i = resto.rfind(kItem); i != std::string_view::npos && !resto.empty() && resto.back() == ']') {
    const std::string n(resto.substr(i + kItem.size(), resto.size() - i - kItem.size() - 1));
    // Fewer than seven digits keeps std::stoi within int, so it cannot throw; a longer or
    // non-numeric number leaves the suffix in the text and the item at 0.
    if (!n.empty() && platform::onlyDigits(n) == n && n.size() < 7) {
      f.item = std::stoi(n);
      resto = resto.substr(0, i);
    }
  }
  f.texto = std::string(resto);
  return f;
}

}  // namespace

namespace {

// The validator's lines after `titulo`, in the clerk's words.
std::string textoDasLinhas(const fiscal::nfe::NFe& nota, const std::string& erros, const char* titulo) {
  std::string r = titulo;
  bool primeira = true;
  size_t inicio = 0;
  while (inicio < erros.size()) {
    size_t fim = erros.find('\n', inicio);
    if (fim == std::string::npos) fim = erros.size();
    std::string_view linha(erros.data() + inicio, fim - inicio);
    // Moves past the line break before the view is trimmed, so the `continue` statements below
    // cannot stall the loop.
    inicio = fim + 1;
    while (!linha.empty() && (linha.back() == '\r' || linha.back() == ' ')) linha.remove_suffix(1);
    // Blank lines are skipped before `primeira` is consulted, so the header is still recognised
    // when empty lines come before it.
    if (linha.empty()) continue;
    if (primeira) {  // the validator's header names the note's number
      primeira = false;
      if (linha.rfind("Erro(s) nas Regras de negócios", 0) == 0) continue;
    }
    const Falha f = lerFalha(linha);
    r += "\n";
    if (f.item > 0) {
      std::string descricao;
      // Items are found by their nItem, not by position; with no match the line reads "Item 3: "
      // without a description.
      for (const auto& d : nota.Det)
        if (d.Prod.nItem == f.item) descricao = d.Prod.xProd;
      r += "Item " + std::to_string(f.item) + (descricao.empty() ? "" : " (" + descricao + ")") + ": ";
    }
    r += f.codigo.empty() ? f.texto : f.codigo + " - " + f.texto;
  }
  return r;
}

}  // namespace

std::string textoDaRecusa(const fiscal::nfe::NFe& nota, const std::string& erros) {
  return textoDasLinhas(nota, erros, kMsgRecusaPelasRegras);
}

std::string recusaPelasRegras(const fiscal::nfe::NFe& nota, const fiscal::regras::ParametrosRegras& parametros,
                              std::string* aviso) {
  std::string avisos;
  const std::string erros = fiscal::regras::ValidarRegrasdeNegocios(nota, parametros, &avisos);
  // The warnings are handed over whether or not the note is refused, and an earlier text in
  // `aviso` is cleared when there are none.
  if (aviso) *aviso = avisos.empty() ? std::string() : textoDasLinhas(nota, avisos, kMsgAvisoPelasRegras);
  return erros.empty() ? std::string() : textoDaRecusa(nota, erros);
}

std::string recusaDosCadastros(DmNFE& dm, const std::vector<ItemNota>& itens, int crt) {
  std::vector<int> ids;
  for (const ItemNota& i : itens) ids.push_back(i.produto_id);
  // One query fetches the products of all items, and the map then serves each item by product id.
  const std::map<int, QSqlRecord> produtos = dm.notas().produtosDaNota(ids);
  for (const ItemNota& i : itens) {
    const auto achado = produtos.find(i.produto_id);
    if (achado == produtos.end()) continue;
    const QSqlRecord* produto = &achado->second;
    std::string descricao = platform::trim(produto->value("DESCRICAO").toString().toStdString());
    if (descricao.empty()) descricao = platform::trim(produto->value("xProd").toString().toStdString());
    // The reading every sale road makes of the record ("Inserir", the point of sale's item), so the
    // refusal reads as the clerk met it there.
    try {
      // The result is discarded: the call is made for its exception. The first TributoInvalido
      // ends the loop, so the clerk sees one product at a time, in item order.
      lerTributosProduto(RegistroTributos::doProduto(*produto), descricao, declaraPorCSOSN(crt));
    } catch (const TributoInvalido& e) {
      return e.what();
    }
  }
  return {};
}

}  // namespace frontend
