// Backup stamps and install dates: reading any text as a stamp or as an
// "InstallDate" value, showing it as a date, and stamps printed from any
// moment read back as that moment.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "foundation/backends/sandbox/sandbox_registry.h"
#include "foundation/backends/sandbox/sandbox_system.h"
#include "foundation/backupstamp.h"
#include "foundation/datetime.h"
#include "foundation/registry.h"
#include "fuzz/fuzz_support.h"
#include "uninstaller/core/threadfindicon.h"

namespace {

using fuzz::Fail;

struct Env {
  Env() {
    sandbox.Install();
    found::Platform p = found::CurrentPlatform();
    p.registry = &registry;
    found::SetCurrentPlatform(p);
  }
  found::SandboxPlatform sandbox;
  found::SandboxRegistry registry;
};

void CheckInstallDate(found::SandboxRegistry& registry, const std::string& text) {
  found::TRegistry key(registry);
  key.SetRootKey(found::kHkeyLocalMachine);
  if (!key.OpenKey("\\Entry", true)) Fail("entry key", text);
  key.WriteString("InstallDate", text);
  // No install folder: only the value can give a date.
  const double date = uninst::InstallDateRule(uninst::EntryValues(key), "");
  if (date == 0) return;
  // A date is only ever the YYYYMMDD the value starts with.
  const found::DateTimeParts p = found::DecodeDateTime(date);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%04d%02d%02d", p.year, p.month, p.day);
  if (text.compare(0, 8, expected) != 0 || p.hour != 0 || p.minute != 0) Fail("install date misread", text);
}

void CheckStampText(found::Locale& locale, const std::string& text) {
  for (const char* separator : {".", ",", "\xC2\xB7"}) {
    const std::optional<double> moment = found::ReadBackupStamp(text, separator);
    if (moment && !std::isfinite(*moment)) Fail("stamp not finite", text);
  }
  (void)found::StampDateText(text, locale);
}

// A moment printed as a stamp reads back as that moment, to the 15 digits
// printed, and the next stamp moment prints differently.
void CheckMoment(const std::uint8_t* data, size_t size) {
  if (size < sizeof(double)) return;
  double moment;
  std::memcpy(&moment, data, sizeof moment);
  if (!std::isfinite(moment) || moment < -693593 || moment >= 2958466) return;
  // The general format writes an exponent below 1E-4, the first 8.64 seconds
  // of 1899-12-30, which no clock of the programs' lifetime reads.
  if (moment != 0 && std::fabs(moment) < 1e-4) return;
  for (const char* separator : {".", ","}) {
    const std::string text = found::StampText(moment, separator);
    const std::optional<double> back = found::ReadBackupStamp(text, separator);
    if (!back) Fail("printed stamp does not read", text);
    if (std::fabs(*back - moment) > std::fabs(moment) * 1e-14 + 1e-300) Fail("stamp reads back wrong", text);
    const double next = found::NextStampMoment(moment, separator);
    if (!(next > moment) || found::StampText(next, separator) == text) Fail("next stamp not after", text);
  }
  const found::DateTimeParts p = found::DecodeDateTime(moment);
  if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > 31 || p.hour > 23 || p.minute > 59 || p.second > 59) {
    Fail("moment decodes to no date", found::StampText(moment, "."));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static Env env;
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckStampText(env.sandbox.locale, text);
  CheckInstallDate(env.registry, text);
  CheckMoment(data, size);
  return 0;
}
