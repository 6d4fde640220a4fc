/*
 * Hands accent removal to the platform text routine, adding no rule.
 */
#include "fiscal/vocabulary/remover_acentos.h"

#include "platform/text.h"

namespace fiscal {

std::string TiraAcentos(std::string_view texto) { return platform::removeAccents(texto); }

}  // namespace fiscal
