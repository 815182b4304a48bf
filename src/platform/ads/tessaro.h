// The Tessaro ad network's client: initialisation, then interstitial and rewarded placements shown by
// name, offline and on the device (see ad_network.h for the timing, notifications and overlay).
//
//   tessaro::AddListener(listener);                        // ready, error, start, finished of every show
//   tessaro::Initialize(gameId, testMode, false, initListener, {{"video", PlacementKind::Interstitial}});
//   tessaro::Load("video", loadListener);
//   if (tessaro::IsReady("video")) tessaro::Show("video", showListener);
//
// A game's placements and their kinds live on the network's servers; offline, the game describes them
// at initialisation. With per-placement loading off, every described placement loads by itself once the
// network is initialised and again after each show; with it on, only Load loads. Load also takes
// placements that were not described (as interstitials). Initialising with an empty game id fails.
// Listeners are held weakly: one that has gone is simply not told any more. Test mode shows "Test ad".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ad_network.h"

namespace zv::ads::tessaro {

enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };
enum class ShowCompletionState { Completed, Skipped };
enum class InitializationError { InvalidArgument, InternalError };
enum class LoadError { InitializeFailed, InvalidArgument, NoFill };
enum class ShowError { NotInitialized, NotReady, AlreadyShowing, VideoPlayerError };
enum class PlacementKind { Interstitial, Rewarded };

struct Placement {
  std::string id;
  PlacementKind kind = PlacementKind::Interstitial;
};

class InitializationListener {
 public:
  virtual ~InitializationListener() = default;
  virtual void OnInitializationComplete() = 0;
  virtual void OnInitializationFailed(InitializationError error, const std::string& message) = 0;
};

class LoadListener {
 public:
  virtual ~LoadListener() = default;
  virtual void OnAdsAdLoaded(const std::string& placementId) = 0;
  virtual void OnAdsFailedToLoad(const std::string& placementId, LoadError error, const std::string& message) = 0;
};

// Told about one show it was passed to.
class ShowListener {
 public:
  virtual ~ShowListener() = default;
  virtual void OnShowFailure(const std::string& placementId, ShowError error, const std::string& message) = 0;
  virtual void OnShowStart(const std::string& placementId) = 0;
  virtual void OnShowClick(const std::string& placementId) = 0;
  virtual void OnShowComplete(const std::string& placementId, ShowCompletionState state) = 0;
};

// Told about every placement and show of the network.
class Listener {
 public:
  virtual ~Listener() = default;
  virtual void OnAdsReady(const std::string& placementId) = 0;
  virtual void OnAdsDidError(const std::string& message) = 0;
  virtual void OnAdsDidStart(const std::string& placementId) = 0;
  virtual void OnAdsDidFinish(const std::string& placementId, ShowResult result) = 0;
};

// Starts the network (once; later calls only hear how the first one went).
void Initialize(const std::string& gameId, bool testMode, bool enablePerPlacementLoad,
                std::shared_ptr<InitializationListener> listener, std::vector<Placement> placements = {});
bool IsInitialized();
bool IsTestMode();

// Loads a placement (after initialisation, if that is still running).
void Load(const std::string& placementId, std::shared_ptr<LoadListener> listener = nullptr);
bool IsReady(const std::string& placementId);
// Shows a ready placement. Rewarded ones end, headless, by ads::TakeNextVideoOutcome().
void Show(const std::string& placementId, std::shared_ptr<ShowListener> listener = nullptr);
bool IsShowing();

void AddListener(const std::shared_ptr<Listener>& listener);
void RemoveListener(const std::shared_ptr<Listener>& listener);

}  // namespace zv::ads::tessaro
