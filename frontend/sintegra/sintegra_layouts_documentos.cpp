// Layouts of the header, note and fiscal printer registers (10 to 61R) of the Sintegra file,
// ICMS agreement 57/95. One row per field: position, width, kind, source.

#include "frontend/sintegra/sintegra_layouts.h"

namespace sintegra {

namespace {

using F = Fmt;

// Items numbered above 990 carry no product code.
FieldValue codigo54(const Registro54& r) {
  // Fourteen blanks, the width of the Codigo field at column 38. The array is static, so the view
  // returned from here stays valid after the call. The limit is exclusive: item 990 still gives
  // the record's code, item 991 gives the blanks, whatever Codigo holds.
  static constexpr std::string_view kSemCodigo = "              ";
  return r.NumeroItem > 990 ? FieldValue(kSemCodigo) : FieldValue(std::string_view(r.Codigo));
}

// Every row starts where the one before it ends: RazaoSocial at 31 with 35 columns puts Cidade at
// 66. Telefone is the one field of kind F::NCut, while the Telefone of register 11 is F::N with 12
// columns, so the two rows are not interchangeable. The line ends in three one-character codes at
// 124, 125 and 126, which leaves no spare column.
const Layout<Registro10> kLayout10{"10", 126, {
    {1, 2, F::C, "10"},
    {3, 14, F::N, &Registro10::CNPJ, "CNPJ"},
    {17, 14, F::P, &Registro10::Inscricao, "Inscricao"},
    {31, 35, F::X, &Registro10::RazaoSocial, "RazaoSocial"},
    {66, 30, F::X, &Registro10::Cidade, "Cidade"},
    {96, 2, F::X, &Registro10::Estado, "Estado"},
    {98, 10, F::NCut, &Registro10::Telefone, "Telefone"},
    {108, 8, F::D, &Registro10::DataInicial, "DataInicial"},
    {116, 8, F::D, &Registro10::DataFinal, "DataFinal"},
    {124, 1, F::X, &Registro10::CodigoConvenio, "CodigoConvenio"},
    {125, 1, F::X, &Registro10::NaturezaInformacoes, "NaturezaInformacoes"},
    {126, 1, F::X, &Registro10::FinalidadeArquivo, "FinalidadeArquivo"},
}};

// Numero has 5 columns and is of the same kind as Cep and Telefone, not of the text kind used for
// Endereco and Complemento. The widths fill the line exactly, 115 + 12 = 127, so widening one
// field means narrowing another.
const Layout<Registro11> kLayout11{"11", 126, {
    {1, 2, F::C, "11"},
    {3, 34, F::X, &Registro11::Endereco, "Endereco"},
    {37, 5, F::N, &Registro11::Numero, "Numero"},
    {42, 22, F::X, &Registro11::Complemento, "Complemento"},
    {64, 15, F::X, &Registro11::Bairro, "Bairro"},
    {79, 8, F::N, &Registro11::Cep, "Cep"},
    {87, 28, F::X, &Registro11::Responsavel, "Responsavel"},
    {115, 12, F::N, &Registro11::Telefone, "Telefone"},
}};

// Five amounts of 13 columns start at 57, so Aliquota is at 57 + 5 x 13 = 122 and Situacao at 126.
// The record's own lists of items have no row here: formatting a note gives its one line and
// nothing for the items.
const Layout<Registro50> kLayout50{"50", 126, {
    {1, 2, F::C, "50"},
    {3, 14, F::N, &Registro50::CPFCNPJ, "CPFCNPJ"},
    {17, 14, F::P, &Registro50::Inscricao, "Inscricao"},
    {31, 8, F::D, &Registro50::DataDocumento, "DataDocumento"},
    {39, 2, F::X, &Registro50::UF, "UF"},
    {41, 2, F::Z, &Registro50::Modelo, "Modelo"},
    {43, 3, F::X, &Registro50::Serie, "Serie"},
    {46, 6, F::R, &Registro50::Numero, "Numero"},
    {52, 4, F::P, &Registro50::Cfop, "Cfop"},
    {56, 1, F::X, &Registro50::EmissorDocumento, "EmissorDocumento"},
    {57, 13, F::A, &Registro50::ValorContabil, "ValorContabil"},
    {70, 13, F::A, &Registro50::BasedeCalculo, "BasedeCalculo"},
    {83, 13, F::A, &Registro50::Icms, "Icms"},
    {96, 13, F::A, &Registro50::Isentas, "Isentas"},
    {109, 13, F::A, &Registro50::Outras, "Outras"},
    {122, 4, F::A, &Registro50::Aliquota, "Aliquota"},
    {126, 1, F::X, &Registro50::Situacao, "Situacao"},
}};

// Has no model field, so Serie starts at 41 instead of 43 as in register 50, and the fields up to
// CFOP stand two columns earlier. ValorIsentas is written before ValorOutras although the record
// declares them the other way round: the position in the row counts, not the order of the members.
const Layout<Registro51> kLayout51{"51", 126, {
    {1, 2, F::C, "51"},
    {3, 14, F::N, &Registro51::CPFCNPJ, "CPFCNPJ"},
    {17, 14, F::P, &Registro51::Inscricao, "Inscricao"},
    {31, 8, F::D, &Registro51::DataDocumento, "DataDocumento"},
    {39, 2, F::X, &Registro51::Estado, "Estado"},
    {41, 3, F::X, &Registro51::Serie, "Serie"},
    {44, 6, F::R, &Registro51::Numero, "Numero"},
    {50, 4, F::P, &Registro51::CFOP, "CFOP"},
    {54, 13, F::A, &Registro51::ValorContabil, "ValorContabil"},
    {67, 13, F::A, &Registro51::ValorIpi, "ValorIpi"},
    {80, 13, F::A, &Registro51::ValorIsentas, "ValorIsentas"},
    {93, 13, F::A, &Registro51::ValorOutras, "ValorOutras"},
    {106, 20, F::S},
    {126, 1, F::X, &Registro51::Situacao, "Situacao"},
}};

// Follows the positions of register 50 up to column 95, but with three amounts instead of five, so
// Situacao is at 96 and not at 126. Serie is of kind F::T here and F::X there, a difference to
// keep when the tables are compared.
const Layout<Registro53> kLayout53{"53", 126, {
    {1, 2, F::C, "53"},
    {3, 14, F::N, &Registro53::CPFCNPJ, "CPFCNPJ"},
    {17, 14, F::P, &Registro53::Inscricao, "Inscricao"},
    {31, 8, F::D, &Registro53::DataDocumento, "DataDocumento"},
    {39, 2, F::X, &Registro53::Estado, "Estado"},
    {41, 2, F::Z, &Registro53::Modelo, "Modelo"},
    {43, 3, F::T, &Registro53::Serie, "Serie"},
    {46, 6, F::R, &Registro53::Numero, "Numero"},
    {52, 4, F::P, &Registro53::CFOP, "CFOP"},
    {56, 1, F::X, &Registro53::Emitente, "Emitente"},
    {57, 13, F::A, &Registro53::BaseST, "BaseST"},
    {70, 13, F::A, &Registro53::IcmsRetido, "IcmsRetido"},
    {83, 13, F::A, &Registro53::Despesas, "Despesas"},
    {96, 1, F::X, &Registro53::Situacao, "Situacao"},
    {97, 1, F::X, &Registro53::CodigoAntecipacao, "CodigoAntecipacao"},
    {98, 29, F::S},
}};

// Carries neither registration nor date, so the model follows the CNPJ directly at 17. Codigo
// comes from the function codigo54 instead of the member, which is how the rule for high item
// numbers reaches the line. NumeroItem has 3 columns, enough for items up to 999.
const Layout<Registro54> kLayout54{"54", 126, {
    {1, 2, F::C, "54"},
    {3, 14, F::N, &Registro54::CPFCNPJ, "CPFCNPJ"},
    {17, 2, F::Z, &Registro54::Modelo, "Modelo"},
    {19, 3, F::X, &Registro54::Serie, "Serie"},
    {22, 6, F::R, &Registro54::Numero, "Numero"},
    {28, 4, F::P, &Registro54::CFOP, "CFOP"},
    {32, 3, F::X, &Registro54::CST, "CST"},
    {35, 3, F::I, &Registro54::NumeroItem, "NumeroItem"},
    {38, 14, F::X, &codigo54, "Codigo"},
    {52, 11, F::Q, &Registro54::Quantidade, "Quantidade"},
    {63, 12, F::A, &Registro54::Valor, "Valor"},
    {75, 12, F::A, &Registro54::ValorDescontoDespesa, "ValorDescontoDespesa"},
    {87, 12, F::A, &Registro54::BasedeCalculo, "BasedeCalculo"},
    {99, 12, F::A, &Registro54::BaseST, "BaseST"},
    {111, 12, F::A, &Registro54::ValorIpi, "ValorIpi"},
    {123, 4, F::A, &Registro54::Aliquota, "Aliquota"},
}};

// The first nine rows have the positions and widths of register 54, up to column 51, so both lines
// of an item show its key in the same place. Two sources differ: Numero is F::Z rather than F::R,
// and Codigo is read straight from the record, without the blanks for items above 990.
const Layout<Registro56> kLayout56{"56", 126, {
    {1, 2, F::C, "56"},
    {3, 14, F::N, &Registro56::Cnpj, "Cnpj"},
    {17, 2, F::Z, &Registro56::Modelo, "Modelo"},
    {19, 3, F::X, &Registro56::Serie, "Serie"},
    {22, 6, F::Z, &Registro56::Numero, "Numero"},
    {28, 4, F::P, &Registro56::Cfop, "Cfop"},
    {32, 3, F::X, &Registro56::Cst, "Cst"},
    {35, 3, F::I, &Registro56::NumeroItem, "NumeroItem"},
    {38, 14, F::X, &Registro56::Codigo, "Codigo"},
    {52, 1, F::X, &Registro56::TipoOperacao, "TipoOperacao"},
    {53, 14, F::N, &Registro56::CnpjConcessionaria, "CnpjConcessionaria"},
    {67, 4, F::A, &Registro56::Ipi, "Ipi"},
    {71, 17, F::N, &Registro56::Chassi, "Chassi"},
    {88, 39, F::S},
}};

// Banco and Agencia are integers in the record, with 3 and 4 columns. Numero is text of 20 columns
// here, unlike the 6 columns of a note number, and the two dates, DataPagamento at 31 and
// Vencimento at 83, are easy to mix up as they share kind and width.
const Layout<Registro55> kLayout55{"55", 126, {
    {1, 2, F::C, "55"},
    {3, 14, F::N, &Registro55::CNPJ, "CNPJ"},
    {17, 14, F::P, &Registro55::Inscricao, "Inscricao"},
    {31, 8, F::D, &Registro55::DataPagamento, "DataPagamento"},
    {39, 2, F::X, &Registro55::UF, "UF"},
    {41, 2, F::X, &Registro55::UFFavorecida, "UFFavorecida"},
    {43, 3, F::J, &Registro55::Banco, "Banco"},
    {46, 4, F::J, &Registro55::Agencia, "Agencia"},
    {50, 20, F::X, &Registro55::Numero, "Numero"},
    {70, 13, F::A, &Registro55::Valor, "Valor"},
    {83, 8, F::D, &Registro55::Vencimento, "Vencimento"},
    {91, 6, F::L, &Registro55::MesAno, "MesAno"},
    {97, 30, F::X, &Registro55::NumeroConvenio, "NumeroConvenio"},
}};

// The lists Regs60A, Regs60D and Regs60I have no row, so this table gives the 60M line alone and
// the caller must format the records in them one by one. The counters are limited by their
// columns: 6 for CooInicial, CooFinal and CRZ, 3 for NumOrdem and CRO.
const Layout<Registro60M> kLayout60M{"60M", 126, {
    {1, 3, F::C, "60M"},
    {4, 8, F::D, &Registro60M::Emissao, "Emissao"},
    {12, 20, F::T, &Registro60M::NumSerie, "NumSerie"},
    {32, 3, F::J, &Registro60M::NumOrdem, "NumOrdem"},
    {35, 2, F::G, &Registro60M::ModeloDoc, "ModeloDoc"},
    {37, 6, F::J, &Registro60M::CooInicial, "CooInicial"},
    {43, 6, F::J, &Registro60M::CooFinal, "CooFinal"},
    {49, 6, F::J, &Registro60M::CRZ, "CRZ"},
    {55, 3, F::J, &Registro60M::CRO, "CRO"},
    {58, 16, F::A, &Registro60M::VendaBruta, "VendaBruta"},
    {74, 16, F::A, &Registro60M::ValorGT, "ValorGT"},
    {90, 37, F::S},
}};

// Emissao and NumSerie stand in the same columns as in 60M, 4 to 31, and so tie the line to its
// printer and day. StAliquota is a string, since it may hold a code instead of a rate.
const Layout<Registro60A> kLayout60A{"60A", 126, {
    {1, 3, F::C, "60A"},
    {4, 8, F::D, &Registro60A::Emissao, "Emissao"},
    {12, 20, F::T, &Registro60A::NumSerie, "NumSerie"},
    {32, 4, F::P, &Registro60A::StAliquota, "StAliquota"},
    {36, 12, F::A, &Registro60A::Valor, "Valor"},
    {48, 79, F::S},
}};

// Valor and BaseDeCalculo have 16 columns but ValorIcms has 13: 59 + 16 + 16 = 91 for StAliquota,
// and 95 + 13 = 108 for the row that fills the line.
const Layout<Registro60D> kLayout60D{"60D", 126, {
    {1, 3, F::C, "60D"},
    {4, 8, F::D, &Registro60D::Emissao, "Emissao"},
    {12, 20, F::T, &Registro60D::NumSerie, "NumSerie"},
    {32, 14, F::X, &Registro60D::Codigo, "Codigo"},
    {46, 13, F::Q, &Registro60D::Quantidade, "Quantidade"},
    {59, 16, F::A, &Registro60D::Valor, "Valor"},
    {75, 16, F::A, &Registro60D::BaseDeCalculo, "BaseDeCalculo"},
    {91, 4, F::P, &Registro60D::StAliquota, "StAliquota"},
    {95, 13, F::A, &Registro60D::ValorIcms, "ValorIcms"},
    {108, 19, F::S},
}};

// The amounts are narrower than in 60D: Valor has 13 columns, BaseDeCalculo and ValorIcms have 12.
// ModeloDoc is F::T here and F::G in 60M, though both have 2 columns.
const Layout<Registro60I> kLayout60I{"60I", 126, {
    {1, 3, F::C, "60I"},
    {4, 8, F::D, &Registro60I::Emissao, "Emissao"},
    {12, 20, F::T, &Registro60I::NumSerie, "NumSerie"},
    {32, 2, F::T, &Registro60I::ModeloDoc, "ModeloDoc"},
    {34, 6, F::Z, &Registro60I::Cupom, "Cupom"},
    {40, 3, F::J, &Registro60I::Item, "Item"},
    {43, 14, F::X, &Registro60I::Codigo, "Codigo"},
    {57, 13, F::Q, &Registro60I::Quantidade, "Quantidade"},
    {70, 13, F::A, &Registro60I::Valor, "Valor"},
    {83, 12, F::A, &Registro60I::BaseDeCalculo, "BaseDeCalculo"},
    {95, 4, F::P, &Registro60I::StAliquota, "StAliquota"},
    {99, 12, F::A, &Registro60I::ValorIcms, "ValorIcms"},
    {111, 16, F::S},
}};

// Holds no date and no printer: MesAno at 4 and Codigo at 10 identify the line. Aliquota is a
// string in this record, hence the kind F::P that StAliquota has in the other 60 registers.
const Layout<Registro60R> kLayout60R{"60R", 126, {
    {1, 3, F::C, "60R"},
    {4, 6, F::L, &Registro60R::MesAno, "MesAno"},
    {10, 14, F::X, &Registro60R::Codigo, "Codigo"},
    {24, 13, F::Q, &Registro60R::Qtd, "Qtd"},
    {37, 16, F::A, &Registro60R::Valor, "Valor"},
    {53, 16, F::A, &Registro60R::BaseDeCalculo, "BaseDeCalculo"},
    {69, 4, F::P, &Registro60R::Aliquota, "Aliquota"},
    {73, 54, F::S},
}};

// The 28 columns without a source at 3 stand where register 50 has CNPJ and registration, 14 + 14,
// so Emissao and Modelo keep the columns 31 and 39 of that register. ValorIcms has 12 columns
// while the amounts around it have 13, so Isentas starts at 96 and not at 97.
const Layout<Registro61> kLayout61{"61", 126, {
    {1, 2, F::C, "61"},
    {3, 28, F::S},
    {31, 8, F::D, &Registro61::Emissao, "Emissao"},
    {39, 2, F::Z, &Registro61::Modelo, "Modelo"},
    {41, 3, F::X, &Registro61::Serie, "Serie"},
    {44, 2, F::X, &Registro61::SubSerie, "SubSerie"},
    {46, 6, F::K, &Registro61::NumOrdemInicial, "NumOrdemInicial"},
    {52, 6, F::K, &Registro61::NumOrdemFinal, "NumOrdemFinal"},
    {58, 13, F::A, &Registro61::Valor, "Valor"},
    {71, 13, F::A, &Registro61::BaseDeCalculo, "BaseDeCalculo"},
    {84, 12, F::A, &Registro61::ValorIcms, "ValorIcms"},
    {96, 13, F::A, &Registro61::Isentas, "Isentas"},
    {109, 13, F::A, &Registro61::Outras, "Outras"},
    {122, 4, F::A, &Registro61::Aliquota, "Aliquota"},
    {126, 1, F::S},
}};

// Same positions and widths as 60R, but Aliquota is a number here and so has the amount kind F::A.
// Taking over the row of 60R would pair a text kind with a double.
const Layout<Registro61R> kLayout61R{"61R", 126, {
    {1, 3, F::C, "61R"},
    {4, 6, F::L, &Registro61R::MesAno, "MesAno"},
    {10, 14, F::X, &Registro61R::Codigo, "Codigo"},
    {24, 13, F::Q, &Registro61R::Qtd, "Qtd"},
    {37, 16, F::A, &Registro61R::Valor, "Valor"},
    {53, 16, F::A, &Registro61R::BaseDeCalculo, "BaseDeCalculo"},
    {69, 4, F::A, &Registro61R::Aliquota, "Aliquota"},
    {73, 54, F::S},
}};

// The start of each register 90 line; the pairs of totals follow it (FyxoSintegra).
const Layout<Registro10> kInicio90{"90", 30, {
    {1, 2, F::C, "90"},
    {3, 14, F::N, &Registro10::CNPJ, "CNPJ"},
    {17, 14, F::P, &Registro10::Inscricao, "Inscricao"},
}};

}  // namespace

// Gives the header's line; the same record also feeds FormatInicioRegistro90 below, so the CNPJ
// and registration at both ends of the file agree as long as the same header is passed.
std::string FormatRegistro(const Registro10& r) { return kLayout10.format(r); }
std::string FormatRegistro(const Registro11& r) { return kLayout11.format(r); }
std::string FormatRegistro(const Registro50& r) { return kLayout50.format(r); }
std::string FormatRegistro(const Registro51& r) { return kLayout51.format(r); }
std::string FormatRegistro(const Registro53& r) { return kLayout53.format(r); }
std::string FormatRegistro(const Registro54& r) { return kLayout54.format(r); }
std::string FormatRegistro(const Registro55& r) { return kLayout55.format(r); }
std::string FormatRegistro(const Registro56& r) { return kLayout56.format(r); }
// Returns one line even if the record has grouped 60A, 60D and 60I records; their own overloads
// below must be called for them.
std::string FormatRegistro(const Registro60M& r) { return kLayout60M.format(r); }
std::string FormatRegistro(const Registro60A& r) { return kLayout60A.format(r); }
std::string FormatRegistro(const Registro60D& r) { return kLayout60D.format(r); }
std::string FormatRegistro(const Registro60I& r) { return kLayout60I.format(r); }
std::string FormatRegistro(const Registro60R& r) { return kLayout60R.format(r); }
std::string FormatRegistro(const Registro61& r) { return kLayout61.format(r); }
std::string FormatRegistro(const Registro61R& r) { return kLayout61R.format(r); }
// Checks against the table that writes the line, so both keep to the same widths. The note's own
// lists of items are not looked at, as no row refers to them.
std::optional<FalhaCampo> ConfereRegistro(const Registro50& r) { return kLayout50.confere(r); }
// Codigo is seen through codigo54 here too: for item 995 the table gets the blanks, not the code
// in the record.
std::optional<FalhaCampo> ConfereRegistro(const Registro54& r) { return kLayout54.confere(r); }
std::optional<FalhaCampo> ConfereRegistro(const Registro61& r) { return kLayout61.confere(r); }
std::optional<FalhaCampo> ConfereRegistro(const Registro61R& r) { return kLayout61R.confere(r); }
// Returns the start of a line, 30 characters and not 126; the caller has to append the rest.
std::string FormatInicioRegistro90(const Registro10& header) { return kInicio90.format(header); }

// Covers all 16 tables above, which are listed by hand, so a new table needs an entry here to be
// checked with the others.
std::vector<LayoutShape> LayoutShapesDocumentos() {
  // The last shape, of the register 90 start, declares a length of 30, so a check must use each
  // layout's own length rather than 126.
  return {kLayout10.shape(),  kLayout11.shape(),  kLayout50.shape(),  kLayout51.shape(),
          kLayout53.shape(),  kLayout54.shape(),  kLayout56.shape(),  kLayout55.shape(),
          kLayout60M.shape(), kLayout60A.shape(), kLayout60D.shape(), kLayout60I.shape(),
          kLayout60R.shape(), kLayout61.shape(),  kLayout61R.shape(), kInicio90.shape()};
}

}  // namespace sintegra
