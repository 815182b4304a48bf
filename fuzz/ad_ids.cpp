// The "Ad ids" asset as the ads facade reads it, from a data assets directory of its own.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/assets/assets.h"
#include "services/ads_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto root = zv::fuzz::Scratch() / "assets";
  static const bool rooted = [&] {
    zv::fuzz::ClearDir(root);
    zv::Assets::SetRoot(root);
    return true;
  }();
  (void)rooted;
  zv::fuzz::WriteFile(root / "Ad ids.json", data, size);
  zv::AdsIDS::instance.reset();
  if (const zv::AdsIDS* ids = zv::AdsIDS::Instance()) {
    // Every identifier is a plain string the networks are handed as it stands.
    std::size_t total = ids->corvelAapID.size() + ids->corvelBannerID.size() + ids->corvelBigBannerID.size() +
                        ids->corvelIntertestialID.size() + ids->corvelRewadedAdId.size() +
                        ids->TessaroAdsID.size() + ids->InterstialPlaceMentID.size() +
                        ids->RewardedPlacementId.size();
    (void)total;
  }
  return 0;
}
