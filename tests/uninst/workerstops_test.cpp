// The uninstall manager's window going away at a random moment while its
// workers run: a listing, size workers and a shortcut cleanup. As the window
// does when it closes, it lets go of every worker and is destroyed; each seed
// picks the GUI step at which that happens, so a failing seed replays
// exactly. Run under ThreadSanitizer as well as AddressSanitizer.
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "stepping_dispatcher.h"
#include "uninst_fixture.h"
#include "uninstaller/core/cleanshortcuts.h"
#include "uninstaller/core/threadfindicon.h"
#include "uninstaller/core/threadgetsize.h"

namespace {

using uninst::TFindIcon;
using uninst::TGetSize;

using testworkers::SteppingDispatcher;

// The main window's part: the list, the listing and the sizes it receives.
class Window : public uninst::ListingHost, public uninst::SizeHost {
 public:
  Window(found::GuiDispatcher& gui, int& ended) : gui_(gui), ended_(ended) {}
  ~Window() override { alive_ = false; }

  void StartListing() {
    listing_ = new TFindIcon(gui_, this);
    Own(listing_);
  }
  void AddEntry(std::unique_ptr<uninst::TResultData> entry, int) override {
    Check();
    const int at = list.Append(std::move(entry));
    // Selecting each row as it comes starts its size worker.
    auto* sizer = new TGetSize(gui_, this, *list.At(at));
    sizers_.push_back(sizer);
    Own(sizer);
  }
  // The listing goes on after this with the icons; it is let go when it ends.
  void ListingDone() override {
    Check();
    ++completions;
  }
  void IconFound(std::uint64_t, int) override { Check(); }
  void IconsDone() override { Check(); }
  void SizeFound(std::uint64_t, const std::string&) override {
    Check();
    ++sizes;
  }
  // As the window's destructor does: no worker reaches it any more.
  void LetGo() {
    if (listing_) listing_->Detach();
    for (TGetSize* s : sizers_) s->Detach();
    for (found::TThread* t : running_) t->OnTerminate = [&ended = ended_](found::TThread&) { ++ended; };
  }

  uninst::ProgramList list;
  int completions = 0;
  int sizes = 0;
  bool usedAfterClose = false;

 private:
  void Own(found::TThread* t) {
    running_.push_back(t);
    t->FreeOnTerminate = true;
    t->OnTerminate = [this](found::TThread& done) {
      ++ended_;
      std::erase(running_, &done);
      std::erase_if(sizers_, [&](TGetSize* s) { return static_cast<found::TThread*>(s) == &done; });
      if (&done == listing_) listing_ = nullptr;
    };
  }
  void Check() { usedAfterClose = usedAfterClose || !alive_; }

  found::GuiDispatcher& gui_;
  int& ended_;
  bool alive_ = true;
  TFindIcon* listing_ = nullptr;
  std::vector<TGetSize*> sizers_;
  std::vector<found::TThread*> running_;
};

class UninstWorkerStops : public uninsttest::UninstFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    UninstFixture::SetUp();
    for (int i = 0; i < 6; ++i) {
      const std::string key = "P" + std::to_string(i);
      MakeProgram(key, "Program " + std::to_string(i), "C:\\Program Files\\" + key + "\\uninst.exe");
      MakeFile("C:\\Program Files\\" + key + "\\data.bin", 1000 * (i + 1));
      SetText(key, "InstallLocation", "C:\\Program Files\\" + key);
    }
  }

  // Lists, sizes every row and cleans shortcuts; with `closeAt` > 0 the window
  // closes after that GUI step. The steps taken, the workers started.
  struct Result {
    int steps = 0, workers = 0, entries = 0, sizes = 0, completions = 0;
  };
  Result Run(int closeAt) {
    SteppingDispatcher gui(gui_);
    int ended = 0;
    auto window = std::make_unique<Window>(gui, ended);
    Window* raw = window.get();
    bool usedAfterClose = false;
    Result r;
    window->StartListing();
    auto* cleanup = new uninst::TCleanShortcuts(gui, "C:\\Program Files\\P0\\");
    cleanup->FreeOnTerminate = true;
    cleanup->OnTerminate = [&ended](found::TThread&) { ++ended; };
    if (closeAt > 0) {
      gui.At(closeAt, [&] {
        raw->LetGo();
        r.entries = raw->list.Count();
        r.sizes = raw->sizes;
        r.completions = raw->completions;
        usedAfterClose = raw->usedAfterClose;
        window.reset();
      });
    }
    // Every worker started has ended: the listing, one sizer per row handed
    // over before the close, the cleanup.
    EXPECT_TRUE(gui_.ProcessUntil([&] {
      const int started = 2 + (window ? window->list.Count() : r.entries);
      return ended == started && (window == nullptr || window->completions == 1);
    }, std::chrono::seconds(60)));
    if (window) {
      r.entries = window->list.Count();
      r.sizes = window->sizes;
      r.completions = window->completions;
      usedAfterClose = window->usedAfterClose;
    }
    EXPECT_FALSE(usedAfterClose);
    r.steps = gui.steps();
    r.workers = ended;
    return r;
  }
};

TEST_P(UninstWorkerStops, TheWindowGoingAtAnyMomentLeavesNoWorkerBehindAndGetsNothingAfterwards) {
  const Result whole = Run(0);
  ASSERT_EQ(whole.entries, 6);
  ASSERT_EQ(whole.sizes, 6);
  ASSERT_EQ(whole.completions, 1);

  std::mt19937 random(static_cast<unsigned>(GetParam()));
  const int closeAt = std::uniform_int_distribution<int>(1, whole.steps - 1)(random);
  SCOPED_TRACE("closed after step " + std::to_string(closeAt) + " of " + std::to_string(whole.steps));
  const Result closed = Run(closeAt);
  EXPECT_LE(closed.entries, 6);
  EXPECT_LE(closed.sizes, closed.entries);
  EXPECT_EQ(closed.workers, 2 + closed.entries) << "every worker ended and freed itself";
}

INSTANTIATE_TEST_SUITE_P(Seeds, UninstWorkerStops, ::testing::Range(1, 13),
                         [](const ::testing::TestParamInfo<int>& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
