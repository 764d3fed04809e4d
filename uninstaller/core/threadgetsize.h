// TGetSize: measures one program's size on a worker thread, from its
// "EstimatedSize" or else from its install folder, and hands the text to the
// entry it was started for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/thread.h"
#include "uninstaller/core/resultdata.h"

namespace uninst {

// The main window's side, on the GUI thread: store the text on the entry with
// this identity (if it is still listed) and repaint.
class SizeHost {
 public:
  virtual ~SizeHost() = default;
  virtual void SizeFound(std::uint64_t entryId, const std::string& sizeText) = 0;
};

// "EstimatedSize" kilobytes (an integer, not 0) / 1024, else the folder's
// bytes / 1048576, as "%.1f" with the user's decimal separator + "MB"; empty
// when the deciding number is not above 0. nullopt when the key cannot be
// opened (no result at all).
std::optional<std::string> SizeTextFor(const EntryKey& where, const std::string& installFolder);
// A number of megabytes as the size line shows it: one decimal with the
// user's decimal separator, then "MB" ("1.5MB").
std::string MegabyteText(double megabytes);

class TGetSize : public found::TThread {
 public:
  // Takes the entry's identity, key name and folder; starts at once.
  TGetSize(found::GuiDispatcher& gui, SizeHost* host, const TResultData& entry);
  ~TGetSize() override;
  void Detach();  // GUI thread: the window is going

 protected:
  void Execute() override;

 private:
  SizeHost* host_;
  std::uint64_t id_;
  EntryKey key_;
  std::string installFolder_;
};

}  // namespace uninst
