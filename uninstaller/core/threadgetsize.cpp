#include "uninstaller/core/threadgetsize.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/functions.h"
#include "foundation/platform.h"
#include "foundation/registry.h"

namespace uninst {

std::string MegabyteText(double megabytes) {
  // One decimal, a half rounded away from zero as the platform's number
  // formatting does it: 0.25 gives "0.3".
  const long long tenths = std::llround(megabytes * 10);
  const long long whole = tenths / 10;
  const long long fraction = tenths % 10;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%s%lld", tenths < 0 && whole == 0 ? "-" : "", whole);
  return buffer + found::CurrentPlatform().locale->DecimalSeparator() +
         std::to_string(fraction < 0 ? -fraction : fraction) + "MB";
}

std::optional<std::string> SizeTextFor(const EntryKey& where, const std::string& installFolder) {
  found::TRegistry key;
  key.SetRootKey(where.root);
  if (!key.OpenKeyReadOnly(where.Path())) return std::nullopt;

  std::int32_t kilobytes = 0;
  found::RegValue estimated;
  if (key.ReadRaw("EstimatedSize", estimated) == found::QueryStatus::Ok) {
    if (const std::optional<std::uint32_t> raw = found::DwordOf(estimated)) kilobytes = static_cast<std::int32_t>(*raw);
  }
  if (kilobytes != 0) {
    // 2^31 kilobytes and more read as negative: no size, and no folder walk.
    if (kilobytes < 0) return std::string();
    return MegabyteText(kilobytes / 1024.0);
  }
  // The folder's 64-bit byte total, so folders of 2 GiB and more show their size.
  const double megabytes = static_cast<double>(found::FolderSize(installFolder)) / 1024 / 1024;
  if (megabytes <= 0) return std::string();
  return MegabyteText(megabytes);
}

TGetSize::TGetSize(found::GuiDispatcher& gui, SizeHost* host, const TResultData& entry)
    : TThread(gui), host_(host), id_(entry.Id), key_(entry.Key()), installFolder_(entry.InstallFolder) {
  Start();
}

TGetSize::~TGetSize() = default;

void TGetSize::Detach() {
  host_ = nullptr;
  Terminate();
}

void TGetSize::Execute() {
  const std::optional<std::string> text = SizeTextFor(key_, installFolder_);
  if (!text) return;
  Synchronize([this, &text] {
    if (host_) host_->SizeFound(id_, *text);
  });
}

}  // namespace uninst
