#pragma once
// Enumerations of the Sintegra file (ICMS agreement 57/95).

namespace sintegra {

// Version of the tax authority's validator the file is made for; it decides how the registers 60A,
// 60D and 60I are grouped under their 60M and counted in register 90.
enum VersaoValidador : int { vv523, vv524 };

// Kind of revenue of a service note (registers 76 and 77): written as its position plus one.
enum TipoReceita : int { trPropria, trTerceiros, trRessarcimento };

// Bar-code version of register 88EAN; eanIndefinido lets the length of the bar code decide.
enum VersaoEan : int { eanIndefinido, ean8, ean12, ean13, ean14 };

}  // namespace sintegra
