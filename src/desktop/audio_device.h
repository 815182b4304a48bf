// The sound card: an SDL audio device at 44.1 kHz, stereo float, pulling the software mixer's output
// (panned, with headroom and a limiter) on SDL's audio thread. The game thread calls Sync once a frame
// to hand the mixer the sources' state.
// Without a device (a CI machine, Xvfb) the game carries on silently after one log line, on a headless
// mixer, so sounds that only exist to be heard do no work.
#pragma once

#include <cstdint>

#include "platform/audio/mixer.h"

namespace zv::desktop {

class AudioDevice {
 public:
  AudioDevice();   // installs the mixer and opens the device (SDL's audio subsystem must be free to init)
  ~AudioDevice();  // closes the device first, then uninstalls the mixer
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  void Sync() { mixer_.Sync(); }
  bool open() const { return device_ != 0; }

 private:
  static void Callback(void* self, std::uint8_t* stream, int bytes);
  SoftwareMixer mixer_;
  HeadlessMixer silent_;  // installed instead when there is no device
  std::uint32_t device_ = 0;
  int rate_ = 44100;
};

}  // namespace zv::desktop
