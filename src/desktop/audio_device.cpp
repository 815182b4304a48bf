/*
 * Opens SDL's audio output and installs the software mixer, or the silent one if either SDL step
 * fails. Once the device runs, SDL calls Callback on its own thread, which renders straight into
 * SDL's buffer.
 */
#ifdef ZV_HAVE_DESKTOP
#include "desktop/audio_device.h"

#include <SDL.h>

#include "platform/log/log.h"

namespace zv::desktop {

AudioDevice::AudioDevice() {
  Mixer::Install(&mixer_);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::Info("audio: no audio subsystem (", SDL_GetError(), "), playing silently");
    Mixer::Install(&silent_);
    return;
  }
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // SDL converts to whatever the card takes: the callback always sees stereo float at `have.freq`.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    log::Info("audio: no audio device (", SDL_GetError(), "), playing silently");
    // The destructor quits the subsystem only for an open device, so this failure path has to do
    // it itself.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    Mixer::Install(&silent_);
    return;
  }
  rate_ = have.freq;
  log::Info("audio: ", SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?", " device at ", rate_,
            " Hz");
  // SDL opens devices paused, so rate_ is already set when the first callback reads it.
  SDL_PauseAudioDevice(device_, 0);
}

AudioDevice::~AudioDevice() {
  if (device_ != 0) {
    // Closing waits for a running callback to end, so none can touch mixer_ while it is destroyed.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (Mixer::Current() == &mixer_ || Mixer::Current() == &silent_) Mixer::Install(nullptr);
}

void AudioDevice::Callback(void* userdata, std::uint8_t* stream, int bytes) {
  auto* self = static_cast<AudioDevice*>(userdata);
  auto* out = reinterpret_cast<float*>(stream);
  // One stereo frame is 8 bytes, so 1024 frames arrive as 8192 bytes.
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  // The mixer's limiter keeps every sample inside (-1, 1): nothing to clamp here.
  self->mixer_.Render(out, frames, self->rate_);
}

}  // namespace zv::desktop
#endif  // ZV_HAVE_DESKTOP
