#pragma once
// Reading the settings' numbers from an INI file: a number that does not fit the setting (an
// ordinal past the enumeration's last member, a value beyond the field's range) keeps the current
// value, as a missing or non-numeric key does.

#include <cstdint>
#include <limits>
#include <string>

#include "platform/ini_file.h"

namespace fiscal::ini_conf {

inline constexpr const char* SecaoDFe = "DFe";
inline constexpr const char* SecaoProxy = "Proxy";

template <typename E>
E lerEnum(const platform::IniFile& ini, const std::string& secao, const std::string& chave, E atual,
          E ultimo) {
  const long long v = ini.readInteger(secao, chave, static_cast<long long>(atual));
  if (v < 0 || v > static_cast<long long>(ultimo)) return atual;
  return static_cast<E>(v);
}

inline int32_t lerInt32(const platform::IniFile& ini, const std::string& secao,
                        const std::string& chave, int32_t atual) {
  const long long v = ini.readInteger(secao, chave, atual);
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return atual;
  return static_cast<int32_t>(v);
}

inline uint32_t lerUInt32(const platform::IniFile& ini, const std::string& secao,
                          const std::string& chave, uint32_t atual) {
  const long long v = ini.readInteger(secao, chave, atual);
  if (v < 0 || v > static_cast<long long>(std::numeric_limits<uint32_t>::max())) return atual;
  return static_cast<uint32_t>(v);
}

}  // namespace fiscal::ini_conf
