/*
 * Builds XML elements as libxml2 nodes and collects alerts about the values put in them. AddNode
 * formats a value into the shared buffer campo_, judges that text, records alerts through wAlerta
 * and then makes the element, unless only validation is asked for or an empty optional value
 * leaves nothing to write. AddNodeCNPJCPF picks the tag by the number of digits and goes through
 * AddNode, while GerarSignature builds a fixed structure straight from Document. Elements come
 * back unattached.
 */
#include "fiscal/nfe/fyxo_xml_writer.h"

#include "fiscal/nfe/formatador_campo.h"
#include "platform/text.h"

namespace fiscal::xmlbase {

namespace {

// Maps member by member, so neither enumeration depends on the order of the other. The second
// number is the count of decimal places; a value outside the enumeration gets the default format.
nfe::TipoFormatado formaDe(TFyxoTipoCampo t) {
  using nfe::FormaCampo;
  switch (t) {
    case tcStr: return {FormaCampo::Str};
    case tcStrOrig: return {FormaCampo::StrOrig};
    case tcNumStr: return {FormaCampo::NumStr};
    case tcEsp: return {FormaCampo::Esp};
    case tcInt: return {FormaCampo::Int};
    case tcInt64: return {FormaCampo::Int64};
    case tcDat: return {FormaCampo::Dat};
    case tcDatCFe: return {FormaCampo::DatCFe};
    case tcDatHor: return {FormaCampo::DatHor};
    case tcDatHorCFe: return {FormaCampo::DatHorCFe};
    case tcHor: return {FormaCampo::Hor};
    case tcHorCFe: return {FormaCampo::HorCFe};
    case tcDatVcto: return {FormaCampo::DatVcto};
    case tcDatUSA: return {FormaCampo::DatUSA};
    case tcBool: return {FormaCampo::Bool};
    case tcDe2: return {FormaCampo::Decimal, 2};
    case tcDe3: return {FormaCampo::Decimal, 3};
    case tcDe4: return {FormaCampo::Decimal, 4};
    case tcDe5: return {FormaCampo::Decimal, 5};
    case tcDe6: return {FormaCampo::Decimal, 6};
    case tcDe7: return {FormaCampo::Decimal, 7};
    case tcDe8: return {FormaCampo::Decimal, 8};
    case tcDe10: return {FormaCampo::Decimal, 10};
  }
  return {};
}

}  // namespace

FyxoXmlWriterOptions& FyxoXmlWriter::Opcoes() {
  // CreateOptions is pure virtual and cannot run from this class's constructor, so the first
  // access calls it. It must not return null, since the result is dereferenced at once. Later
  // calls give the same object, so changed options last.
  if (!opcoes_) opcoes_ = CreateOptions();
  return *opcoes_;
}

XmlNode FyxoXmlWriter::CreateElement(std::string_view AName, std::string_view ANamespace,
                                     std::string_view APrefixNamespace) {
  if (PrefixoPadrao.empty()) return Document.CreateElement(AName, ANamespace, APrefixNamespace);
  return Document.CreateElement(PrefixoPadrao + ":" + std::string(AName), ANamespace, APrefixNamespace);
}

XmlNode FyxoXmlWriter::AddNode(TFyxoTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                               int ocorrencias, const nfe::ValorCampo& valor, std::string_view Descricao,
                               bool ParseTextoXML, std::string_view Atributo) {
  // A negative count suppresses the field altogether: no alert and no element, whatever the value.
  if (ocorrencias < 0) return nullptr;
  FyxoXmlWriterOptions& opcoes = Opcoes();
  ID = platform::trimmed(ID);
  TAG = platform::trimmed(TAG);
  Atributo = platform::trimmed(Atributo);

  // The formatted text lands in campo_, which both the alert check and the element text below
  // read, so this call comes first. The next AddNode overwrites it.
  const nfe::CampoFormatado f =
      nfe::FormatarCampo(formaDe(Tipo), valor, min, max, ocorrencias, opcoes.DecimalChar, opcoes.SuprimirDecimais, campo_);
  if (f.digitosInvalidos) wAlerta(ID, TAG, Descricao, nfe::ERR_MSG_INVALIDO);
  const std::string_view alerta = nfe::AlertaDoCampo(campo_, f.vazio, min, max, ocorrencias);
  if (!alerta.empty()) {
    if (alerta != nfe::ERR_MSG_VAZIO && !f.vazio)
      wAlerta(ID, TAG, Descricao, std::string(alerta) + " [" + valor.comoTexto() + "]");
    else
      wAlerta(ID, TAG, Descricao, alerta);
  }

  if (opcoes.SomenteValidar) return nullptr;
  // Occurrence 1 is a required field and keeps its place as an empty element; with another count
  // an empty value leaves the element out.
  if (ocorrencias == 1 && f.vazio) return CreateElement(TAG);
  if (ocorrencias != 1 && f.vazio) return nullptr;
  XmlNode no = CreateElement(TAG);
  if (ParseTextoXML) {
    // libxml2 escapes the text on output, so the filter's escaping is undone here: each special
    // character comes out escaped exactly once.
    const std::string filtrado = nfe::FiltrarTextoXML(opcoes.RetirarEspacos, campo_, opcoes.RetirarAcentos,
                                                      true, opcoes.QuebraLinha);
    nfe::XmlDocument::SetText(no, nfe::ReverterFiltroTextoXML(filtrado));
  } else {
    nfe::XmlDocument::SetText(no, campo_);
  }
  if (!Atributo.empty()) {
    const size_t igual = Atributo.find('=');
    // The outer quotes are dropped because SetAttribute takes the bare value: x='1' sets x to 1.
    // Without "=" the whole text is the name and the value is empty. The size test keeps a lone
    // quote from counting as both ends.
    std::string_view valorAtributo = igual == std::string_view::npos ? std::string_view() : platform::trimmed(Atributo.substr(igual + 1));
    if (valorAtributo.size() >= 2 && (valorAtributo.front() == '"' || valorAtributo.front() == '\'') &&
        valorAtributo.back() == valorAtributo.front())
      valorAtributo = valorAtributo.substr(1, valorAtributo.size() - 2);
    nfe::XmlDocument::SetAttribute(no, platform::trimmed(Atributo.substr(0, igual)), valorAtributo);
  }
  return no;
}

XmlNode FyxoXmlWriter::AddNodeCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                                      bool obrigatorio, bool PreencheZeros) {
  std::string valor = platform::onlyDigits(platform::trimmed(CNPJCPF));
  const int ocorrencias = obrigatorio ? 1 : 0;
  XmlNode no = nullptr;
  // One to eleven digits make a CPF, so "123" is padded to "00000000123". Twelve or more, or none,
  // go out as CNPJ, padded or cut to 14; a required but empty number with PreencheZeros becomes
  // fourteen zeros.
  if (!valor.empty() && valor.size() <= 11) {
    if (PreencheZeros && valor.size() != 11) valor.insert(0, 11 - valor.size(), '0');
    no = AddNode(tcStr, ID2, "CPF", 0, 11, ocorrencias, valor);
    if (!nfe::ValidarCPF(valor)) wAlerta(ID2, "CPF", "CPF", nfe::ERR_MSG_INVALIDO);
  } else {
    if (PreencheZeros && valor.size() != 14 && (obrigatorio || !valor.empty())) {
      if (valor.size() > 14)
        valor.resize(14);
      else
        valor.insert(0, 14 - valor.size(), '0');
    }
    no = AddNode(tcStr, ID1, "CNPJ", 0, 14, ocorrencias, valor);
    if (!valor.empty() && !nfe::ValidarCNPJ(valor)) wAlerta(ID1, "CNPJ", "CNPJ", nfe::ERR_MSG_INVALIDO);
  }
  // Holds only when PreencheZeros is false, since padding leaves 0, 11 or 14 digits. Twelve
  // unpadded digits, for instance, end here.
  if (valor.size() != 0 && valor.size() != 11 && valor.size() != 14)
    wAlerta(std::string(ID1) + "-" + std::string(ID2), "CNPJ-CPF", "CNPJ/CPF", nfe::ERR_MSG_INVALIDO);
  return no;
}

void FyxoXmlWriter::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                            std::string_view Alerta) {
  if (platform::trimmed(Alerta).empty()) return;
  std::string linha = Opcoes().FormatoAlerta;
  linha = platform::replaceAll(linha, "%TAGNIVEL%", "");
  linha = platform::replaceAll(linha, "%TAG%", TAG);
  linha = platform::replaceAll(linha, "%ID%", ID);
  linha = platform::replaceAll(linha, "%MSG%", Alerta);
  linha = platform::replaceAll(linha, "%DESCRICAO%", platform::trimmed(Descricao));
  ListaDeAlertas.push_back(std::move(linha));
}

// Elements come from Document.CreateElement and not from this class's own, so PrefixoPadrao does
// not reach them. SignedInfo, SignatureValue and KeyInfo stand in the order XML Signature
// prescribes. Nothing is computed here: the digest and signature values are copied from
// `signature` and must belong to the algorithms named below.
XmlNode FyxoXmlWriter::GerarSignature(const nfe::Signature& signature) {
  auto algoritmo = [&](XmlNode pai, std::string_view nome, std::string_view valor) {
    XmlNode no = Document.CreateElement(nome);
    nfe::XmlDocument::SetAttribute(no, "Algorithm", valor);
    nfe::XmlDocument::AppendChild(pai, no);
    return no;
  };
  auto folha = [&](XmlNode pai, std::string_view nome, std::string_view texto) {
    XmlNode no = Document.CreateElement(nome);
    nfe::XmlDocument::SetText(no, texto);
    nfe::XmlDocument::AppendChild(pai, no);
    return no;
  };
  auto grupo = [&](XmlNode pai, std::string_view nome) {
    XmlNode no = Document.CreateElement(nome);
    nfe::XmlDocument::AppendChild(pai, no);
    return no;
  };
  XmlNode raiz = Document.CreateElement("Signature", nfe::kXmlDSigNamespace);
  XmlNode signedInfo = grupo(raiz, "SignedInfo");
  algoritmo(signedInfo, "CanonicalizationMethod", nfe::kC14NAlgoritmo);
  algoritmo(signedInfo, "SignatureMethod", nfe::kRsaSha1Algoritmo);
  XmlNode reference = grupo(signedInfo, "Reference");
  nfe::XmlDocument::SetAttribute(reference, "URI", signature.URI);
  XmlNode transforms = grupo(reference, "Transforms");
  algoritmo(transforms, "Transform", nfe::kEnvelopedAlgoritmo);
  algoritmo(transforms, "Transform", nfe::kC14NAlgoritmo);
  algoritmo(reference, "DigestMethod", nfe::kSha1Algoritmo);
  folha(reference, "DigestValue", signature.DigestValue);
  folha(raiz, "SignatureValue", signature.SignatureValue);
  XmlNode x509Data = grupo(grupo(raiz, "KeyInfo"), "X509Data");
  folha(x509Data, "X509Certificate", signature.X509Certificate);
  return raiz;
}

}  // namespace fiscal::xmlbase
